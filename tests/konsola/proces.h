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

// Where the program's standard output goes.
enum class Wyjscie {
    potok,          // a pipe, read into Przebieg::wyjscie
    pelne,          // /dev/full: every write fails with "no space left"
    zamkniete,      // nowhere: the descriptor is closed
    zerwany_potok,  // a pipe whose reader has already gone
};

// Runs a program with the given arguments, standard input fed from a pipe with
// the given bytes (then closed), standard output and error read from pipes until
// it has ended (whatever else still holds them open, as Wine's services can). A
// program still running after the time limit is killed. The program starts with
// the default action for SIGPIPE, as from a shell, whatever this process does.
Przebieg uruchom(const std::string& program, const std::vector<std::string>& argumenty,
                 const std::string& wejscie,
                 std::chrono::milliseconds limit = std::chrono::minutes(5));

// The same with standard output sent elsewhere.
Przebieg uruchom(const std::string& program, const std::vector<std::string>& argumenty,
                 const std::string& wejscie, Wyjscie wyjscie,
                 std::chrono::milliseconds limit = std::chrono::minutes(5));
