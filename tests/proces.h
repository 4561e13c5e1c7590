#pragma once

#include <chrono>
#include <string>
#include <vector>

// What a finished run of a program left behind.
struct Przebieg {
    std::string wyjscie;  // standard output
    std::string bledy;    // standard error
    int status = -1;      // exit status, or 128 + signal
};

// Runs a program with the given arguments, standard input fed from a pipe with
// the given bytes (then closed), standard output and error read from pipes. A
// program still running after the time limit is killed.
Przebieg uruchom(const std::string& program, const std::vector<std::string>& argumenty,
                 const std::string& wejscie,
                 std::chrono::milliseconds limit = std::chrono::minutes(5));
