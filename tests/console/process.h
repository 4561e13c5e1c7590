#pragma once

#include <chrono>
#include <string>
#include <vector>

// What a finished run of a program left behind.
struct RunResult {
    std::string output;  // standard output
    std::string errors;  // standard error
    int status = -1;     // exit status, or 128 + signal
};

// Where the program's standard output goes.
enum class Output {
    pipe_out,     // a pipe, read into RunResult::output
    full,         // /dev/full: every write fails with "no space left"
    closed,       // nowhere: the descriptor is closed
    broken_pipe,  // a pipe whose reader has already gone
};

// Runs a program with the given arguments, standard input fed from a pipe with
// the given bytes (then closed), standard output and error read from pipes until
// it has ended (whatever else still holds them open, as Wine's services can). A
// program still running after the time limit is killed. The program starts with
// the default action for SIGPIPE, as from a shell, whatever this process does.
RunResult run_program(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
                      std::chrono::milliseconds limit = std::chrono::minutes(5));

// The same with standard output sent elsewhere.
RunResult run_program(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
                      Output output, std::chrono::milliseconds limit = std::chrono::minutes(5));
