#pragma once

#include <cstddef>

// A set of signals whose handlers a unit of the console holds for a while
// (the terminal settings of console/pause.cpp, the progress line of
// console/progress_line.cpp), each chained to the handler found before it:
// the units may hold theirs in either order, and each one's handler, after
// its own work, passes the signal on to the handler before it, down to the
// default action.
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
    void hold(Handler handler);
    // Puts back the handlers that hold found.
    void release();
    // From handler: the signal to the handler found before it, as if this
    // one were not there. Safe in a signal handler. Where the system blocks a
    // signal while its handler runs, the one before gets it once handler
    // returns; on Windows, at once.
    void pass_on(int signal_number) const;

private:
    static constexpr std::size_t most = 8;
    int signals_[most] = {};
    Handler before_[most] = {};
    std::size_t count_;
};
