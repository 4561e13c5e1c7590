#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>

// A pseudo-terminal with one child process on it, as a user at a console would
// run it: the child's standard input, output and error are the terminal, and it
// is the terminal's controlling process. The test plays the user at the other end.
class Terminal {
public:
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Starts the child; it runs body and exits with its result.
    void start(const std::function<int()>& body);
    // Starts the child as the given program with no arguments.
    void start_program(const std::string& program);
    // Starts the program with only its standard error on the terminal: standard
    // input is a pipe that holds input, standard output a pipe read at the end.
    void start_with_errors_on_terminal(const std::string& program, const std::string& input);

    // Types bytes at the keyboard.
    void type(const std::string& bytes);
    // Waits until count bytes typed wait in the terminal's input queue: a
    // pseudo-terminal hands typed bytes over asynchronously, so a test that
    // needs them there before the program starts waits for them.
    void wait_until_queued(int count);
    // Reads the screen until it has shown marker, or the time is up; returns
    // everything read so far.
    std::string read_until(const std::string& marker, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Reads the screen until the child has closed it; returns what was read.
    std::string read_to_end(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // True while the child has not exited.
    bool running();
    // Waits for the child: its exit status, or 128 + the signal that ended it.
    int wait_exit();
    // Sends the child a signal.
    void signal_number(int s);

    // What the program wrote to standard output, once it has ended (after
    // start_with_errors_on_terminal).
    std::string output();

    // The terminal's settings as they are now.
    termios settings() const;
    // Bytes typed but not yet read by anyone.
    int unread() const;

private:
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    int output_ = -1;
    std::string screen_;
};

bool same_settings(const termios& a, const termios& b);
