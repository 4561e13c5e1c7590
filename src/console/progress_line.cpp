#include "console/progress_line.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/signal_chain.h"
#include "console/terminal_job.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

using clock = std::chrono::steady_clock;

constexpr auto delay_before_showing = std::chrono::milliseconds(500);
constexpr double short_work_seconds = 2.0;  // seconds: shorter evaluations show nothing
constexpr auto redraw_interval = std::chrono::milliseconds(100);

// ---- The line's place on the screen -------------------------------------------
// Everything the line writes goes through here: the place kept where the
// cursor stands, before the line is first drawn there; a drawing from that
// place; and the eraser, which blanks from that place on and leaves the
// cursor there. The eraser is safe in a signal handler, and right from the
// moment the place is kept, so that the line cannot be drawn before a signal
// would erase it. A place or a first drawing that did not get out whole, and
// the line is given up.

#ifdef _WIN32

// The console says where its cursor is: the line keeps that cell, writes from
// it, and blanks exactly the cells it wrote. It stays within the row it starts
// on, one column short of its end, so that it neither wraps nor scrolls the
// console.
HANDLE console = INVALID_HANDLE_VALUE;
COORD place{};
volatile LONG cells_written = 0;  // from place on; 0: nothing to erase

bool screen_is_terminal() {
    console = GetStdHandle(STD_ERROR_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    return console != INVALID_HANDLE_VALUE && console != nullptr && GetConsoleScreenBufferInfo(console, &info) != 0;
}

bool screen_keep_place() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console, &info)) {
        return false;
    }
    cells_written = 0;
    place = info.dwCursorPosition;
    return true;
}

bool screen_draw(const std::string& text) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console, &info)) {
        return false;
    }
    const LONG room = std::max<LONG>(0, info.dwSize.X - place.X - 1);
    const LONG length = std::min<LONG>(room, static_cast<LONG>(text.size()));
    DWORD done = 0;
    SetConsoleCursorPosition(console, place);
    WriteConsoleA(console, text.data(), static_cast<DWORD>(length), &done, nullptr);
    const LONG written_before = cells_written;
    if (written_before > length) {  // the rest of a longer line before
        const COORD after{static_cast<SHORT>(place.X + length), place.Y};
        FillConsoleOutputCharacterA(console, ' ', static_cast<DWORD>(written_before - length), after, &done);
    }
    cells_written = std::max(written_before, length);
    return true;
}

void screen_erase() {
    DWORD done = 0;
    FillConsoleOutputCharacterA(console, ' ', static_cast<DWORD>(cells_written), place, &done);
    SetConsoleCursorPosition(console, place);
}

#else

// The terminal keeps the place itself: save cursor (ESC 7) as the line is first
// drawn, restore cursor (ESC 8) to go back to it, and from there erase below
// (ESC [ J) clears the line's own cells, the part of it that wrapped onto the
// next row, and the "^C" that the terminal may have echoed after it. Before
// the place is kept, a step down and back up (ESC D, ESC M) keeps the column
// and makes the terminal scroll now if the cursor is on its last row, so that
// a line that wraps cannot scroll the screen from under the place kept. Cut to
// one column less than the terminal's width, the line takes at most the rest
// of its row and the next.
constexpr char keep_place[] =
    "\x1b"
    "D"
    "\x1b"
    "M"
    "\x1b"
    "7";
constexpr char back_to_place[] =
    "\x1b"
    "8"
    "\x1b"
    "[J";

bool screen_is_terminal() {
    // A dumb terminal has no place to go back to: it shows no line.
    const char* term = std::getenv("TERM");
    return isatty(STDERR_FILENO) != 0 && !(term != nullptr && std::strcmp(term, "dumb") == 0);
}

bool write_all(const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(STDERR_FILENO, bytes, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool screen_keep_place() {
    return write_all(keep_place, sizeof keep_place - 1);
}

// From the place kept: the place, the rest of the row and the next blanked
// first, so that a shorter line leaves nothing of a longer one.
bool screen_draw(const std::string& text) {
    winsize size{};
    std::size_t length = text.size();
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        length = std::min<std::size_t>(length, size.ws_col - 1u);
    }
    std::string bytes = back_to_place;
    bytes.append(text, 0, length);
    return write_all(bytes.data(), bytes.size());
}

void screen_erase() {
    write_all(back_to_place, sizeof back_to_place - 1);
}

#endif

// ---- A signal while the line is up ---------------------------------------------
// A signal that ends the program erases the line first, then takes its course
// as set before the line: the handlers before the line's go on.

SignalChain ending_chain(ending_signals);  // console/signal_chain.h's
volatile std::sig_atomic_t line_up = 0;    // 1: a line is on the screen, to erase

extern "C" void on_ending_signal(int signal_number) {
    if (line_up) {
        line_up = 0;
        screen_erase();
    }
    ending_chain.pass_on(signal_number);
}

#ifndef _WIN32
// Ctrl+Z while the line is up (SIGTSTP) erases it before the program stops.
// The place kept before then lies among what the shell writes meanwhile
// ("Stopped", the next commands, "fg"): once the program goes on, the line is
// drawn anew where the cursor stands, and keeps that place.
volatile std::sig_atomic_t place_lost = 0;  // 1: the next drawing keeps a new place
constexpr int stop_signal[] = {SIGTSTP};
SignalChain stop_chain(stop_signal);

// The handler there before the line (none in this program) is put back when
// the line goes; while it is up, Ctrl+Z stops the program as SIGTSTP's
// default action does.
extern "C" void on_stop_signal(int) {
    const int saved_errno = errno;
    if (line_up) {
        screen_erase();
        line_up = 0;  // off the screen until it is drawn anew: nothing to erase meanwhile
        place_lost = 1;
    }
    // The signal is blocked while its handler runs, so it is let through
    // first; the program goes on from raise once continued (fg).
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);  // this thread's mask: the program has several
    std::raise(SIGTSTP);
    std::signal(SIGTSTP, on_stop_signal);
    errno = saved_errno;
}
#endif

void hold_ending_signals() {
    ending_chain.hold(on_ending_signal);
#ifndef _WIN32
    stop_chain.hold(on_stop_signal);  // ignored (a shell without job control): Ctrl+Z does nothing
#endif
}

void release_ending_signals() {
    ending_chain.release();
#ifndef _WIN32
    stop_chain.release();
#endif
}

// The line's place lost: the next drawing keeps a new one.
void lose_place() {
#ifndef _WIN32
    place_lost = 1;
#endif
}

// Whether the line has lost its place since it was last drawn (Ctrl+Z, then
// fg), and is to keep a new one.
bool place_was_lost() {
#ifdef _WIN32
    return false;
#else
    const bool lost = place_lost != 0;
    place_lost = 0;
    return lost;
#endif
}

double seconds_of(clock::duration span) {
    return std::chrono::duration<double>(span).count();
}

constexpr const char* under_a_second = "mniej niz 1 s";  // never "0 s"

std::string years_in_words(double years) {
    if (years >= 1e9) {
        return "ponad miliard lat";
    }
    const auto n = static_cast<long long>(years);
    const long long ones = n % 10, tens = n % 100 / 10;
    const char* word = n == 1 ? "rok" : (ones >= 2 && ones <= 4 && tens != 1) ? "lata" : "lat";
    return std::to_string(n) + " " + word;
}

}  // namespace

std::string time_in_words(double seconds) {
    if (!(seconds >= 1)) {  // a negative or undefined span too
        return under_a_second;
    }
    char buffer[64];
    const double minute = 60, hour = 3600, day = 86400, year = 365.25 * day;
    if (seconds < minute) {
        std::snprintf(buffer, sizeof buffer, "%d s", static_cast<int>(seconds));
    } else if (seconds < hour) {
        const int minutes = static_cast<int>(seconds / minute);
        std::snprintf(buffer, sizeof buffer, "%d min %02d s", minutes, static_cast<int>(seconds - minutes * minute));
    } else if (seconds < day) {
        const int hours = static_cast<int>(seconds / hour);
        std::snprintf(buffer, sizeof buffer, "%d godz. %02d min", hours,
                      static_cast<int>((seconds - hours * hour) / minute));
    } else if (seconds < year) {
        const int days = static_cast<int>(seconds / day);
        std::snprintf(buffer, sizeof buffer, "%d %s %d godz.", days, days == 1 ? "dzien" : "dni",
                      static_cast<int>((seconds - days * day) / hour));
    } else {
        return years_in_words(seconds / year);
    }
    return buffer;
}

std::string progress_text(double fraction, double elapsed, double remaining) {
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f%%", std::floor(fraction * 1000) / 10);
    // Under a second left reads "remaining mniej niz 1 s", without "about".
    return std::string("Licze: ") + percent + ", uplynelo " + time_in_words(elapsed) + ", zostalo " +
           (remaining >= 1 ? "okolo " : "") + time_in_words(remaining);
}

void progress_start(ProgressLine& line) {
    line = ProgressLine{};
    line.terminal = screen_is_terminal();
    line.start = clock::now();
    line.last_drawn = line.start;
}

void progress_show(ProgressLine& line, std::uint64_t done, std::uint64_t total) {
    if (!line.terminal || done == 0 || total == 0) {
        return;
    }
    const auto now_time = clock::now();
    const double elapsed = seconds_of(now_time - line.start);
    const double fraction = static_cast<double>(done) / static_cast<double>(total);
    const double remaining = elapsed / fraction - elapsed;
    if (!line.visible) {
        // Wait a moment for a fair estimate; a short evaluation never shows a line.
        if (now_time - line.start < delay_before_showing || elapsed + remaining < short_work_seconds) {
            return;
        }
    } else if (now_time - line.last_drawn < redraw_interval) {
        return;
    }
    if (!terminal_is_ours(STDERR_FILENO)) {
        // No line in the background; back in the foreground (fg), it is drawn
        // anew where the cursor then stands.
        lose_place();
        return;
    }
    if (!line.visible) {
        hold_ending_signals();
    }
    if (!line.visible || place_was_lost()) {
        if (!screen_keep_place() && !line.visible) {
            release_ending_signals();
            line.terminal = false;
            return;
        }
        line_up = 1;  // from here on an ending signal erases from the place kept
    }
    const bool drawn = screen_draw(progress_text(fraction, elapsed, remaining));
    if (!line.visible && !drawn) {
        line_up = 0;
        release_ending_signals();
        line.terminal = false;
        return;
    }
    line.visible = true;
    line.last_drawn = now_time;
}

void progress_end(ProgressLine& line) {
    if (!line.visible) {
        return;
    }
    // Erased before the flag is cleared: a signal in between erases it once more,
    // which changes nothing. Not where the line is off the screen (Ctrl+Z, and
    // not drawn since): its place then lies among what the shell wrote.
    if (line_up) {
        screen_erase();
        line_up = 0;
    }
    release_ending_signals();
    line.visible = false;
}
