#include "plaskowyz.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <type_traits>
#include <vector>

#include "krok.h"
#include "marsz.h"
#include "watki.h"
#include "wielomian.h"

namespace {

// The walk needs the levels (g + 1/2) * 2^K -+ q as whole numbers of units,
// and q = 2^(K-12) is one from K = 12 on.
constexpr int K_marszu = K_q;

// Bounds of the terms, in units 2^-2F. With B = a * 2^F + ph below 2^b (b =
// 62 for 128 bits, 64 for 192), the exact T = 3B^2 - 2B * 2^F lies below
// 3 * 2^(2b); the extended term t, below 2^(2b + 2), has its last place at
// most 2^(2b + 1 - 63) and lies within 2.25 of those of T: |t - T| < 2^(2b - 60).
constexpr int b_128 = 62;
constexpr int b_192 = 64;

// Every value the walk forms lies below a term plus its eps plus two units
// 2^K (a level above it, and one unit more): in units 2^124, below
// 3 + 1 + 2 * 2^(K - 124). So 128 bits hold them up to 2^K = 2^124.
constexpr int K_128 = 124;
static_assert(3 + 1 + 2 * (u64{1} << (K_128 - 2 * b_128)) < (u64{1} << (128 - 2 * b_128)));

// From where h - q = 2^(K-1) - 2^(K-12) lies above every term t, every step
// gains nothing and ties with nothing: the sum stands still. In units
// 2^(2b - 60) the terms lie below 3 * 2^60 + 1: the least such K is 127 for
// 128 bits and 131 for 192.
constexpr int K_stoi_128 = 127;
constexpr int K_stoi_192 = 131;
constexpr bool suma_stoi(int K, int b) {
    const int jednostka = 2 * b - 60;
    return 3 * (u64{1} << 60) + 1 < (u64{1} << (K - 1 - jednostka)) - (u64{1} << (K - 12 - jednostka));
}
static_assert(suma_stoi(K_stoi_128, b_128) && !suma_stoi(K_stoi_128 - 1, b_128));
static_assert(suma_stoi(K_stoi_192, b_192) && !suma_stoi(K_stoi_192 - 1, b_192));

// Levels in a binade from which its bulk is mapped on all cores. A binade
// holds at most 2^53 / x of them (its steps gain at most 2^53 units in all,
// each about T / 2^k, while T passes 6x / 2^k levels a step), so this many
// only up to x = 2^39, where every count a double holds has its B below 2^62:
// the 128-bit walk alone is mapped on all cores.
constexpr double poziomow_na_watki = 16384;
// Parts it is mapped in, about alike in levels.
constexpr u64 czesci = 64;

// How many of the n terms from a surely keep m below 2^53: each step gains
// at most T / 2^k + 1 (h + q is barely more than half of 2^k, eps tiny), so
// that many while their sum stays below what m has left, with some room for
// the estimate's roundings.
u64 na_pewno_w_binadzie(const Binada& b, u64 a, u64 n, const Wielomian& wielomian) {
    const double jednostka = std::ldexp(1.0, b.k);
    const double zostalo = static_cast<double>(dwa_do_53 - 1 - b.m) * (1 - 0x1p-32) * jednostka;
    // The first d + 1 terms that may not fit, less one.
    return siega(0, wielomian.x(a), 1, n + 1, zostalo, jednostka) - 1;
}

// The parts of the first `ile` terms from a that hold about alike many
// levels: T grows by about as much over each (to cut them, in doubles).
std::vector<u64> granice_czesci(u64 a, u64 ile, const Wielomian& wielomian) {
    const double x0 = wielomian.x(a);
    const double wzrost = wzrost_przyblizony(x0, static_cast<double>(ile)) / czesci;
    std::vector<u64> granice(czesci + 1, ile);
    granice[0] = 0;
    for (u64 i = 1; i < czesci; ++i) {
        const double d = wzrost_odwrotny(x0, wzrost * static_cast<double>(i));
        granice[i] = std::clamp(static_cast<u64>(std::max(0.0, d)), granice[i - 1], ile);
    }
    return granice;
}

// The bulk of the binade of b from a, where it holds many levels: mapped in
// parts on all cores, the maps applied in order while they keep the sum in
// its binade. Returns the terms taken (0 where it does not pay, and with one
// core); m in b follows.
u64 na_wszystkich_rdzeniach(Binada& b, u64 a, u64 n, const Wielomian& wielomian, const Ulamek& u, u64& plaskowyze,
                            const std::function<void()>& raport) {
    const Progi<U128> P(K_binady(b.k, u.F));
    const u64 pewne = rdzenie() > 1 ? na_pewno_w_binadzie(b, a, n, wielomian) : 0;
    const double poziomow = wzrost_przyblizony(wielomian.x(a), static_cast<double>(pewne)) / std::ldexp(1.0, b.k);
    if (pewne <= czesci || poziomow < poziomow_na_watki) {
        return 0;
    }
    const std::vector<u64> granice = granice_czesci(a, pewne, wielomian);
    std::vector<Mapa> mapy(czesci);
    const u64 przed = plaskowyze;
    rownolegle(
        czesci,
        [&](std::size_t i) -> u64 {
            const u64 od = granice[i], ile = granice[i + 1] - od;
            DoMapy cel;
            u64 tu = 0;
            if (ile > 0 && krocz(cel, P, a + od, ile, wielomian, u, tu) != ile) {
                cel.mapa.gotowa = false;
            }
            mapy[i] = cel.mapa;
            return tu;
        },
        [&](u64 razem) {
            plaskowyze = przed + razem;
            raport();
        });
    u64 zrobione = 0;
    double s = zloz(b.m, b.k);
    for (u64 i = 0; i < czesci && zastosuj(mapy[i], s, b); ++i) {
        b = rozloz_sume(s, u.F == 0);
        zrobione = granice[i + 1];
    }
    return zrobione;
}

// The terms from a on, at most n, in the binade of b, in N bits: its bulk
// where it has many levels (128 bits only) on all cores, then plateau after
// plateau up to where the sum leaves it. Returns the terms taken; m in b
// follows.
template <class N>
u64 w_binadzie(Binada& b, u64 a, u64 n, const Wielomian& wielomian, const Ulamek& u, u64& plaskowyze,
               const std::function<void()>& raport) {
    u64 zrobione = 0;
    if constexpr (std::is_same_v<N, U128>) {
        zrobione = na_wszystkich_rdzeniach(b, a, n, wielomian, u, plaskowyze, raport);
    }
    DoSumy cel(b.m);
    zrobione += krocz(cel, Progi<N>(K_binady(b.k, u.F)), a + zrobione, n - zrobione, wielomian, u, plaskowyze);
    b.m = cel.m();
    return zrobione;
}

} // namespace

double plaskowyzami(double s, u64 a, u64 n, const Ulamek& u, const Postep& postep, u64 budzet) {
    // Past the arguments whose terms fit, the loop below would not take the
    // plain steps: the route never hands the plateaus such terms.
    SUMA_ZALOZENIE(n == 0 || (a >= 1 && a <= ostatni_plaskowyzow(u) && n - 1 <= ostatni_plaskowyzow(u) - a));
    const bool cale = u.F == 0;
    const Wielomian wielomian(u);
    // The last argument whose terms 128 bits carry.
    const u64 ostatni_128 = ostatni_ponizej(u, b_128);
    u64 plaskowyze = 0;  // plaskowyze and plain steps, for progress
    const std::function<void()> raport = [&] {
        if (postep) {
            postep(std::min(plaskowyze, budzet), budzet);
        }
    };
    while (n > 0) {
        raport();
        if (!std::isfinite(s)) {
            // Infinity stays, and so does a NaN after its first step.
            return krok(s, argument(a, u));
        }
        Binada b = rozloz_sume(s, cale);
        const int K = K_binady(b.k, u.F);
        const bool w_128 = a <= ostatni_128;
        const u64 ile_128 = w_128 ? std::min(n, ostatni_128 - a + 1) : 0;
        u64 w = 0;  // the terms taken here; none: a plain step
        if (!b.ok || a < 2 || K < K_marszu) {
            w = 0;
        } else if (w_128 && K <= K_128) {
            w = w_binadzie<U128>(b, a, ile_128, wielomian, u, plaskowyze, raport);
        } else if (w_128 && K >= K_stoi_128) {
            w = ile_128;  // h - q lies above every term: no gain, no tie
        } else if (K >= K_stoi_192) {
            break;  // the same for every term below 2^64
        } else {
            w = w_binadzie<U192>(b, a, n, wielomian, u, plaskowyze, raport);
        }
        if (w > 0) {
            s = zloz(b.m, b.k);
            a += w;
            n -= w;
        } else {
            // The plain extended step, for what the plateaus leave: the step
            // that leaves the binade, a sum that the integers cannot take
            // apart, a term too large for them.
            s = krok(s, argument(a, u));
            ++a;
            --n;
            ++plaskowyze;
        }
    }
    if (postep) {
        postep(budzet, budzet);
    }
    return s;
}
