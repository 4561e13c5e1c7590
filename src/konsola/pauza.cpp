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

void wylacz_echo() {}
void przywroc_echo() {}

#else

#include <cerrno>
#include <csignal>
#include <iterator>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char zacheta[] = "Nacisnij dowolny klawisz, aby kontynuowac . . . ";

// ---- Changed terminal settings -----------------------------------------------
// Everything that touches the terminal settings lives here: the pause's raw
// mode, and the echo turned off while the sum is worked out. One change at a
// time; the settings found before it are kept in one place and put back on
// every way out: at its end, after a failed read, and when a signal ends the
// process meanwhile.

termios pierwotne;               // the settings found before the change
termios zmienione_ustawienia;    // the settings of the change
volatile std::sig_atomic_t zmienione = 0;  // 1 while the changed settings are in force

void przywroc() {
    if (zmienione) {
        // TCSAFLUSH also drops what was typed meanwhile, and the rest of a key
        // that sends several bytes (arrows, function keys), so none of it
        // reaches the next program.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &pierwotne);
        zmienione = 0;
    }
}

// Ends the process by the signal that arrived, with the terminal restored. An
// uncaught exception ends it by SIGABRT.
extern "C" void po_sygnale(int sygnal) {
    przywroc();
    std::signal(sygnal, SIG_DFL);
    std::raise(sygnal);
}

// Goes on after a stop (kill -STOP, or Ctrl+Z while the sum is worked out, then
// fg): the shell has put its own settings back meanwhile, so the change is made
// again, once the terminal is the program's again.
extern "C" void po_wznowieniu(int) {
    const int blad = errno;
    if (zmienione && tcgetpgrp(STDIN_FILENO) == getpgrp()) {
        tcsetattr(STDIN_FILENO, TCSANOW, &zmienione_ustawienia);
    }
    errno = blad;
}

constexpr int sygnaly[] = {SIGHUP, SIGTERM, SIGQUIT, SIGINT, SIGABRT};
using obsluga = void (*)(int);
obsluga poprzednie[std::size(sygnaly)];  // the handlers before the change
obsluga poprzednia_wznowienia;           // and SIGCONT's

void oddaj_sygnaly() {
    for (std::size_t i = 0; i < std::size(sygnaly); ++i) {
        std::signal(sygnaly[i], poprzednie[i]);
    }
    std::signal(SIGCONT, poprzednia_wznowienia);
}

// Takes the settings in force now as the ones to put back, and puts in force
// what zmien makes of them; kiedy is tcsetattr's TCSANOW or TCSAFLUSH. A signal
// that the program was started to ignore stays ignored.
template <typename Zmiana>
bool zmien_ustawienia(Zmiana zmien, int kiedy) {
    if (tcgetattr(STDIN_FILENO, &pierwotne) != 0) {
        return false;
    }
    zmienione_ustawienia = pierwotne;
    zmien(zmienione_ustawienia);
    for (std::size_t i = 0; i < std::size(sygnaly); ++i) {
        poprzednie[i] = std::signal(sygnaly[i], po_sygnale);
        if (poprzednie[i] == SIG_IGN) {
            std::signal(sygnaly[i], SIG_IGN);
        }
    }
    poprzednia_wznowienia = std::signal(SIGCONT, po_wznowieniu);
    zmienione = 1;
    if (tcsetattr(STDIN_FILENO, kiedy, &zmienione_ustawienia) != 0) {
        zmienione = 0;
        oddaj_sygnaly();
        return false;
    }
    return true;
}

// Ends a change that zmien_ustawienia made.
void przywroc_ustawienia() {
    przywroc();
    oddaj_sygnaly();
}

bool wlacz_surowy() {
    // TCSAFLUSH drops what was typed before the prompt: only a new key counts.
    return zmien_ustawienia(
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

void czekaj_na_klawisz() {
    if (!wlacz_surowy()) {
        return;
    }
    char znak;
    ssize_t n;
    do {
        n = read(STDIN_FILENO, &znak, 1);
    } while (n < 0 && errno == EINTR);
    przywroc_ustawienia();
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

namespace {
bool bez_echa = false;  // wylacz_echo changed the settings
}

void wylacz_echo() {
    // Keys typed meanwhile stay in the terminal's queue, unseen, until
    // przywroc_echo drops them; Ctrl+C still stops the program.
    bez_echa = isatty(STDIN_FILENO) &&
               zmien_ustawienia([](termios& t) { t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL); },
                                TCSANOW);
}

void przywroc_echo() {
    if (bez_echa) {
        przywroc_ustawienia();
        bez_echa = false;
    }
}

#endif
