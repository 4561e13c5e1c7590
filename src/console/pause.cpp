#include "console/pause.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32

#include <cstdlib>

bool pause_for_key() {
    std::cout.flush();
    const bool written = std::cout.good() && std::fflush(stdout) == 0;
    // The interpreter prints its own prompt and waits; its status does not matter.
    static_cast<void>(std::system("PAUSE"));
    return written;
}

void echo_off() {}
void echo_restore() {}

#else

#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "console/signal_chain.h"
#include "console/terminal_job.h"

namespace {

constexpr char prompt[] = "Nacisnij dowolny klawisz, aby kontynuowac . . . ";

// ---- Changed terminal settings -----------------------------------------------
// Everything that touches the terminal settings lives here: the pause's raw
// mode, and the echo turned off while the sum is worked out. One change at a
// time; the settings found before it are kept in one place and put back on
// every way out: at its end, after a failed read, and when a signal ends the
// process meanwhile.

termios original_settings;                        // the settings found before the change
termios changed_settings;                         // the settings of the change
volatile std::sig_atomic_t settings_changed = 0;  // 1 while the changed settings are in force

void restore() {
    if (settings_changed) {
        // TCSAFLUSH also drops what was typed meanwhile, and the rest of a key
        // that sends several bytes (arrows, function keys), so none of it
        // reaches the next program. Only from the terminal's foreground.
        if (terminal_is_ours(STDIN_FILENO)) {
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &original_settings);
        }
        settings_changed = 0;
    }
}

// The signals that end the process (console/signal_chain.h), while the
// settings are changed: each restores the terminal first, then takes its
// course as set before (by default, it ends the process).
SignalChain ending_chain(ending_signals);

extern "C" void on_signal(int signal_number) {
    restore();
    ending_chain.pass_on(signal_number);
}

// Goes on after a stop (kill -STOP, or Ctrl+Z while the sum is worked out, then
// fg): the shell has put its own settings back meanwhile, so the change is made
// again, once the terminal is the program's again.
extern "C" void on_continue(int) {
    const int saved_errno = errno;
    if (settings_changed && terminal_is_ours(STDIN_FILENO)) {
        tcsetattr(STDIN_FILENO, TCSANOW, &changed_settings);
    }
    errno = saved_errno;
}

using handler = void (*)(int);
handler previous_continue_handler;  // SIGCONT's before the change: it always runs ours

void restore_handlers() {
    ending_chain.release();
    std::signal(SIGCONT, previous_continue_handler);
}

// Takes the settings in force now as the ones to put back, and puts in force
// what change makes of them; when is tcsetattr's TCSANOW or TCSAFLUSH. A signal
// that the program was started to ignore stays ignored.
template <typename Change>
bool change_settings(Change change, int when) {
    if (tcgetattr(STDIN_FILENO, &original_settings) != 0) {
        return false;
    }
    changed_settings = original_settings;
    change(changed_settings);
    ending_chain.hold(on_signal);
    previous_continue_handler = std::signal(SIGCONT, on_continue);
    settings_changed = 1;
    if (tcsetattr(STDIN_FILENO, when, &changed_settings) != 0) {
        settings_changed = 0;
        restore_handlers();
        return false;
    }
    return true;
}

// Ends a change that change_settings made.
void restore_settings() {
    restore();
    restore_handlers();
}

bool raw_mode_on() {
    // TCSAFLUSH drops what was typed before the prompt: only a new key counts.
    return change_settings(
        [](termios& t) {
            t.c_lflag &= ~static_cast<tcflag_t>(ICANON);  // a key counts at once, no Enter
            t.c_lflag &= ~static_cast<tcflag_t>(ECHO);    // the key is not shown
            t.c_lflag &= ~static_cast<tcflag_t>(ISIG);    // Ctrl+C, Ctrl+Z, Ctrl+\ are keys too
            t.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);  // Ctrl+V is a key, not a prefix
            t.c_iflag &= ~static_cast<tcflag_t>(IXON);    // Ctrl+S and Ctrl+Q are keys too
            t.c_cc[VMIN] = 1;                             // read returns after one byte
            t.c_cc[VTIME] = 0;                            // and waits as long as it takes
        },
        TCSAFLUSH);
}

// ---- The pause ----------------------------------------------------------------

void wait_for_key() {
    if (!raw_mode_on()) {
        return;
    }
    char key;
    ssize_t n;
    do {
        n = read(STDIN_FILENO, &key, 1);
    } while (n < 0 && errno == EINTR);
    restore_settings();
}

}  // namespace

bool pause_for_key() {
    std::cout << prompt;
    std::cout.flush();
    bool written = std::cout.good() && std::fflush(stdout) == 0;
    if (isatty(STDIN_FILENO)) {
        wait_for_key();
    }
    std::cout << '\n';
    std::cout.flush();
    return written && std::cout.good();
}

namespace {
bool echo_is_off = false;  // echo_off changed the settings
}

void echo_off() {
    // Keys typed meanwhile stay in the terminal's queue, unseen, until
    // echo_restore drops them; Ctrl+C still stops the program.
    echo_is_off = isatty(STDIN_FILENO) &&
                  change_settings([](termios& t) { t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL); }, TCSANOW);
}

void echo_restore() {
    if (echo_is_off) {
        restore_settings();
        echo_is_off = false;
    }
}

#endif
