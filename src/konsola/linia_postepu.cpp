#include "linia_postepu.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define write _write
constexpr int wyjscie_bledow = 2;
#else
#include <unistd.h>
constexpr int wyjscie_bledow = STDERR_FILENO;
#endif

namespace {

using zegar = std::chrono::steady_clock;

constexpr auto przed_pokazaniem = std::chrono::milliseconds(500);
constexpr double krotka_praca = 2.0;  // seconds: shorter evaluations show nothing
constexpr auto miedzy_odswiezeniami = std::chrono::milliseconds(100);

// ---- Ctrl+C while the line is up -------------------------------------------
// The handler may only use what is safe in a signal: a prepared buffer and write.

char gumka[256];                          // "\r", spaces over the line, "\r"
volatile std::sig_atomic_t dlugosc_gumki = 0;  // 0: nothing to erase
void (*poprzednia)(int) = SIG_DFL;        // SIGINT's handler before the line's: it goes on

extern "C" void po_przerwaniu(int sygnal) {
    if (dlugosc_gumki > 0) {
        static_cast<void>(write(wyjscie_bledow, gumka, static_cast<unsigned>(dlugosc_gumki)));
    }
    std::signal(sygnal, poprzednia);
    std::raise(sygnal);
}

void przygotuj_gumke(std::size_t dlugosc) {
    dlugosc_gumki = 0;
    const std::size_t n = std::min(dlugosc, sizeof gumka - 2);
    gumka[0] = '\r';
    for (std::size_t i = 1; i <= n; ++i) {
        gumka[i] = ' ';
    }
    gumka[n + 1] = '\r';
    dlugosc_gumki = static_cast<std::sig_atomic_t>(n + 2);
}

void wypisz(const char* tekst, std::size_t dlugosc) {
    std::fwrite(tekst, 1, dlugosc, stderr);
    std::fflush(stderr);
}

double sekundy(zegar::duration d) {
    return std::chrono::duration<double>(d).count();
}

constexpr const char* ponizej_sekundy = "mniej niz 1 s";  // never "0 s"

std::string liczba_lat(double lata) {
    if (lata >= 1e9) {
        return "ponad miliard lat";
    }
    const auto n = static_cast<long long>(lata);
    const long long jednosci = n % 10, dziesiatki = n % 100 / 10;
    const char* slowo = n == 1 ? "rok"
                        : (jednosci >= 2 && jednosci <= 4 && dziesiatki != 1) ? "lata"
                                                                               : "lat";
    return std::to_string(n) + " " + slowo;
}

} // namespace

std::string czas_slownie(double s) {
    if (!(s >= 1)) {  // a negative or undefined span too
        return ponizej_sekundy;
    }
    char bufor[64];
    const double minuta = 60, godzina = 3600, dzien = 86400, rok = 365.25 * dzien;
    if (s < minuta) {
        std::snprintf(bufor, sizeof bufor, "%d s", static_cast<int>(s));
    } else if (s < godzina) {
        const int m = static_cast<int>(s / minuta);
        std::snprintf(bufor, sizeof bufor, "%d min %02d s", m, static_cast<int>(s - m * minuta));
    } else if (s < dzien) {
        const int g = static_cast<int>(s / godzina);
        std::snprintf(bufor, sizeof bufor, "%d godz. %02d min", g,
                      static_cast<int>((s - g * godzina) / minuta));
    } else if (s < rok) {
        const int d = static_cast<int>(s / dzien);
        std::snprintf(bufor, sizeof bufor, "%d %s %d godz.", d, d == 1 ? "dzien" : "dni",
                      static_cast<int>((s - d * dzien) / godzina));
    } else {
        return liczba_lat(s / rok);
    }
    return bufor;
}

std::string linia_postepu(double ulamek, double uplynelo, double zostalo) {
    char procent[32];
    std::snprintf(procent, sizeof procent, "%.1f%%", std::floor(ulamek * 1000) / 10);
    // Under a second left reads "zostalo mniej niz 1 s", without "about".
    return std::string("Licze: ") + procent + ", uplynelo " + czas_slownie(uplynelo) +
           ", zostalo " + (zostalo >= 1 ? "okolo " : "") + czas_slownie(zostalo);
}

void zacznij_postep(LiniaPostepu& p) {
    p = LiniaPostepu{};
    p.terminal = isatty(wyjscie_bledow) != 0;
    p.start = zegar::now();
    p.ostatnio = p.start;
}

void pokaz_postep(LiniaPostepu& p, std::uint64_t zrobione, std::uint64_t wszystkie) {
    if (!p.terminal || zrobione == 0 || wszystkie == 0) {
        return;
    }
    const auto teraz = zegar::now();
    const double uplynelo = sekundy(teraz - p.start);
    const double ulamek = static_cast<double>(zrobione) / static_cast<double>(wszystkie);
    const double zostalo = uplynelo / ulamek - uplynelo;
    if (!p.widoczny) {
        // Wait a moment for a fair estimate; a short evaluation never shows a line.
        if (teraz - p.start < przed_pokazaniem || uplynelo + zostalo < krotka_praca) {
            return;
        }
        poprzednia = std::signal(SIGINT, po_przerwaniu);
        if (poprzednia == SIG_IGN) {
            std::signal(SIGINT, SIG_IGN);  // started to ignore it: so it stays
        }
    } else if (teraz - p.ostatnio < miedzy_odswiezeniami) {
        return;
    }
    std::string linia(1, '\r');
    linia += linia_postepu(ulamek, uplynelo, zostalo);
    p.dlugosc = std::max(p.dlugosc, linia.size() - 1);
    linia.resize(p.dlugosc + 1, ' ');  // cover the rest of a longer line
    // Two more columns for the "^C" that the terminal echoes after the line.
    przygotuj_gumke(p.dlugosc + 2);
    wypisz(linia.data(), linia.size());
    p.widoczny = true;
    p.ostatnio = teraz;
}

void zakoncz_postep(LiniaPostepu& p) {
    if (!p.widoczny) {
        return;
    }
    wypisz(gumka, static_cast<std::size_t>(dlugosc_gumki));
    dlugosc_gumki = 0;
    std::signal(SIGINT, poprzednia);
    p.widoczny = false;
}
