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

    // Starts the child; it runs cialo and exits with its result.
    void start(const std::function<int()>& cialo);
    // Starts the child as the given program with no arguments.
    void start_programu(const std::string& program);
    // Starts the program with only its standard error on the terminal: standard
    // input is a pipe that holds wejscie, standard output a pipe read at the end.
    void start_z_bledami_na_terminalu(const std::string& program, const std::string& wejscie);

    // Types bytes at the keyboard.
    void pisz(const std::string& bajty);
    // Reads the screen until it has shown znacznik, or the time is up; returns
    // everything read so far.
    std::string czytaj_do(const std::string& znacznik,
                          std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Reads the screen until the child has closed it; returns what was read.
    std::string czytaj_do_konca(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // True while the child has not exited.
    bool dziala();
    // Waits for the child: its exit status, or 128 + the signal that ended it.
    int czekaj();
    // Sends the child a signal.
    void sygnal(int s);

    // What the program wrote to standard output, once it has ended (after
    // start_z_bledami_na_terminalu).
    std::string wyjscie();

    // The terminal's settings as they are now.
    termios ustawienia() const;
    // Bytes typed but not yet read by anyone.
    int nieprzeczytane() const;

private:
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    int wyjscie_ = -1;
    std::string ekran_;
};

bool takie_same(const termios& a, const termios& b);
