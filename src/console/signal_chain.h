#pragma once

#include <csignal>
#include <cstddef>

// A set of signals whose handlers a unit of the console holds for a while
// (the terminal settings of console/pause.cpp, the progress line of
// console/progress_line.cpp), each chained to the handler found before it:
// each one's handler, after its own work, passes the signal on to the
// handler before it, down to the default action. Chains are held and
// released as scopes nest: a chain is held once at a time, and released
// while its handler is the one installed, after whatever was held over it
// (checked: either mistake would leave a handler that calls itself or one
// that is gone).
// The signals that end the program by default and that the console catches
// to put the terminal back first (its settings, the progress line), each then
// passed on: the keys' (Ctrl+C, Ctrl+\\), the system's (SIGTERM, SIGHUP), and
// SIGABRT, by which an uncaught exception ends it. Windows has the first and
// the last, and Ctrl+Break's.
#ifdef _WIN32
inline constexpr int ending_signals[] = {SIGINT, SIGBREAK, SIGABRT};
#else
inline constexpr int ending_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGABRT};
#endif

class SignalChain {
public:
    using Handler = void (*)(int);

    // The signals of the set, at most `most` of them.
    template <std::size_t N>
    explicit SignalChain(const int (&signals)[N]) : count_(N) {
        static_assert(N <= most);
        for (std::size_t i = 0; i < N; ++i) {
            signals_[i] = signals[i];
        }
    }

    // Installs handler for every signal of the set, keeping the handlers
    // found; a signal that is ignored (as the program was started) stays so.
    // Not while held already.
    void hold(Handler handler);
    // Puts back the handlers that hold found; where a signal is ignored, as
    // it was, it stays so. Only while held, and with nothing held over it.
    void release();
    // From handler: the signal to the handler found before it, as if this
    // one were not there; that handler stays installed, for the process
    // ends as a rule (the chains hold signals that end it), and release then
    // checks nothing. Safe in a signal handler. Where the system blocks a
    // signal while its handler runs, the one before gets it once handler
    // returns; on Windows, at once.
    void pass_on(int signal_number);

private:
    static constexpr std::size_t most = 8;
    int signals_[most] = {};
    Handler before_[most] = {};
    std::size_t count_;
    Handler held_ = nullptr;                    // the handler held; nullptr: none
    volatile std::sig_atomic_t passed_on_ = 0;  // 1: pass_on put the handlers before back
};
