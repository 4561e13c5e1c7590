#include "console/progress_line.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define write _write
constexpr int stderr_fd = 2;
#else
#include <unistd.h>
constexpr int stderr_fd = STDERR_FILENO;
#endif

namespace {

using clock = std::chrono::steady_clock;

constexpr auto delay_before_showing = std::chrono::milliseconds(500);
constexpr double short_work_seconds = 2.0;  // seconds: shorter evaluations show nothing
constexpr auto redraw_interval = std::chrono::milliseconds(100);

// ---- Ctrl+C while the line is up -------------------------------------------
// The handler may only use what is safe in a signal: a prepared buffer and write.

char eraser[256];                          // "\r", spaces over the line, "\r"
volatile std::sig_atomic_t eraser_length = 0;  // 0: nothing to erase
void (*previous_handler)(int) = SIG_DFL;        // SIGINT's handler before the line's: it goes on

extern "C" void on_interrupt(int signal_number) {
    if (eraser_length > 0) {
        static_cast<void>(write(stderr_fd, eraser, static_cast<unsigned>(eraser_length)));
    }
    std::signal(signal_number, previous_handler);
    std::raise(signal_number);
}

void prepare_eraser(std::size_t length) {
    eraser_length = 0;
    const std::size_t n = std::min(length, sizeof eraser - 2);
    eraser[0] = '\r';
    for (std::size_t i = 1; i <= n; ++i) {
        eraser[i] = ' ';
    }
    eraser[n + 1] = '\r';
    eraser_length = static_cast<std::sig_atomic_t>(n + 2);
}

void write_out(const char* text, std::size_t length) {
    std::fwrite(text, 1, length, stderr);
    std::fflush(stderr);
}

double seconds_of(clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

constexpr const char* under_a_second = "mniej niz 1 s";  // never "0 s"

std::string years_in_words(double years) {
    if (years >= 1e9) {
        return "ponad miliard lat";
    }
    const auto n = static_cast<long long>(years);
    const long long ones = n % 10, tens = n % 100 / 10;
    const char* word = n == 1 ? "rok"
                        : (ones >= 2 && ones <= 4 && tens != 1) ? "lata"
                                                                               : "lat";
    return std::to_string(n) + " " + word;
}

} // namespace

std::string time_in_words(double s) {
    if (!(s >= 1)) {  // a negative or undefined span too
        return under_a_second;
    }
    char buffer[64];
    const double minute = 60, hour = 3600, day = 86400, year = 365.25 * day;
    if (s < minute) {
        std::snprintf(buffer, sizeof buffer, "%d s", static_cast<int>(s));
    } else if (s < hour) {
        const int m = static_cast<int>(s / minute);
        std::snprintf(buffer, sizeof buffer, "%d min %02d s", m, static_cast<int>(s - m * minute));
    } else if (s < day) {
        const int g = static_cast<int>(s / hour);
        std::snprintf(buffer, sizeof buffer, "%d godz. %02d min", g,
                      static_cast<int>((s - g * hour) / minute));
    } else if (s < year) {
        const int d = static_cast<int>(s / day);
        std::snprintf(buffer, sizeof buffer, "%d %s %d godz.", d, d == 1 ? "dzien" : "dni",
                      static_cast<int>((s - d * day) / hour));
    } else {
        return years_in_words(s / year);
    }
    return buffer;
}

std::string progress_text(double fraction, double elapsed, double remaining) {
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f%%", std::floor(fraction * 1000) / 10);
    // Under a second left reads "remaining mniej niz 1 s", without "about".
    return std::string("Licze: ") + percent + ", uplynelo " + time_in_words(elapsed) +
           ", zostalo " + (remaining >= 1 ? "okolo " : "") + time_in_words(remaining);
}

void progress_start(ProgressLine& p) {
    p = ProgressLine{};
    p.terminal = isatty(stderr_fd) != 0;
    p.start = clock::now();
    p.last_drawn = p.start;
}

void progress_show(ProgressLine& p, std::uint64_t done, std::uint64_t total) {
    if (!p.terminal || done == 0 || total == 0) {
        return;
    }
    const auto now_time = clock::now();
    const double elapsed = seconds_of(now_time - p.start);
    const double fraction = static_cast<double>(done) / static_cast<double>(total);
    const double remaining = elapsed / fraction - elapsed;
    if (!p.visible) {
        // Wait a moment for a fair estimate; a short evaluation never shows a line.
        if (now_time - p.start < delay_before_showing || elapsed + remaining < short_work_seconds) {
            return;
        }
        previous_handler = std::signal(SIGINT, on_interrupt);
        if (previous_handler == SIG_IGN) {
            std::signal(SIGINT, SIG_IGN);  // started to ignore it: so it stays
        }
    } else if (now_time - p.last_drawn < redraw_interval) {
        return;
    }
    std::string line(1, '\r');
    line += progress_text(fraction, elapsed, remaining);
    p.length = std::max(p.length, line.size() - 1);
    line.resize(p.length + 1, ' ');  // cover the rest of a longer line
    // Two more columns for the "^C" that the terminal echoes after the line.
    prepare_eraser(p.length + 2);
    write_out(line.data(), line.size());
    p.visible = true;
    p.last_drawn = now_time;
}

void progress_end(ProgressLine& p) {
    if (!p.visible) {
        return;
    }
    write_out(eraser, static_cast<std::size_t>(eraser_length));
    eraser_length = 0;
    std::signal(SIGINT, previous_handler);
    p.visible = false;
}
