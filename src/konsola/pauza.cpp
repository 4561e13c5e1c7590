#include "pauza.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32

#include <cstdlib>

bool pauza() {
    std::cout.flush();
    const bool zapisane = std::cout.good() && std::fflush(stdout) == 0;
    // The interpreter prints its own prompt and waits; its status does not matter.
    static_cast<void>(std::system("PAUSE"));
    return zapisane;
}

#else

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char zacheta[] = "Nacisnij dowolny klawisz, aby kontynuowac . . . ";

// ---- Raw terminal mode -------------------------------------------------------
// Everything that touches the terminal settings lives here. The original
// settings are kept in one place and put back on every way out: after the key,
// after a failed read, and when a signal ends the process while it waits.

termios pierwotne;               // the settings found before the wait
volatile std::sig_atomic_t surowy = 0;  // 1 while the raw settings are in force

void przywroc() {
    if (surowy) {
        // TCSAFLUSH also drops the rest of a key that sends several bytes
        // (arrows, function keys), so none of it reaches the next program.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &pierwotne);
        surowy = 0;
    }
}

// Ends the process by the signal that arrived, with the terminal restored.
extern "C" void po_sygnale(int sygnal) {
    przywroc();
    std::signal(sygnal, SIG_DFL);
    std::raise(sygnal);
}

constexpr int sygnaly[] = {SIGHUP, SIGTERM, SIGQUIT, SIGINT};

bool wlacz_surowy() {
    if (tcgetattr(STDIN_FILENO, &pierwotne) != 0) {
        return false;
    }
    termios surowe = pierwotne;
    surowe.c_lflag &= ~static_cast<tcflag_t>(ICANON);  // a key counts at once, no Enter
    surowe.c_lflag &= ~static_cast<tcflag_t>(ECHO);    // the key is not shown
    surowe.c_lflag &= ~static_cast<tcflag_t>(ISIG);    // Ctrl+C, Ctrl+Z, Ctrl+\ are keys too
    surowe.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);  // Ctrl+V is a key, not a prefix
    surowe.c_iflag &= ~static_cast<tcflag_t>(IXON);    // Ctrl+S and Ctrl+Q are keys too
    surowe.c_cc[VMIN] = 1;                             // read returns after one byte
    surowe.c_cc[VTIME] = 0;                            // and waits as long as it takes
    for (int s : sygnaly) {
        std::signal(s, po_sygnale);
    }
    surowy = 1;
    // TCSAFLUSH drops what was typed before the prompt: only a new key counts.
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &surowe) != 0) {
        surowy = 0;
        return false;
    }
    return true;
}

void wylacz_surowy() {
    przywroc();
    for (int s : sygnaly) {
        std::signal(s, SIG_DFL);
    }
}

// ---- The pause ----------------------------------------------------------------

void czekaj_na_klawisz() {
    if (!wlacz_surowy()) {
        return;
    }
    char znak;
    ssize_t n;
    do {
        n = read(STDIN_FILENO, &znak, 1);
    } while (n < 0 && errno == EINTR);
    wylacz_surowy();
}

} // namespace

bool pauza() {
    std::cout << zacheta;
    std::cout.flush();
    bool zapisana = std::cout.good() && std::fflush(stdout) == 0;
    if (isatty(STDIN_FILENO)) {
        czekaj_na_klawisz();
    }
    std::cout << '\n';
    std::cout.flush();
    return zapisana && std::cout.good();
}

#endif
