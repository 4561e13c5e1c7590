#include "trasa.h"

#include <algorithm>
#include <cmath>

#include "bloki.h"
#include "plaskowyz.h"
#include "wielomian.h"

namespace {

// Plain extended steps in the time the plateaus take for one level of the
// sum's binades: where there are no kernels to compare with, or past the
// blocks' limit. A level took 4.2 ns on all of 2 cores, a plain step 6.3 ns
// where the x87 unit is slow and about 3 ns where it is quick, and the
// model's steps a third more: about one, whichever. Time only.
constexpr double krokow_na_poziom = 1;
// Fractional arguments below this take the plain steps: the series starts
// from 0, which the blocks cannot take apart without whole terms, and such
// short stretches are quick anyway. Time only.
constexpr u64 poczatek_ulamkowych = 4096;

bool bloki_wymuszone = false;

// a * b, or a large number where that would not fit: progress units only.
u64 iloczyn(u64 a, u64 b) {
    constexpr u64 duzo = u64{1} << 62;
    return b != 0 && a > duzo / b ? duzo : a * b;
}

} // namespace

u64 przed_plaskowyzami(double s, u64 a, u64 n, double wyrazow, const Ulamek& u) {
    if (!std::isfinite(s)) {
        return 0;
    }
    const double x0 = Wielomian(u).x(a);
    // The terms a + d for every d up to this exist, n or not: binades are
    // judged whole, wherever the series ends.
    const u64 ostatni = ~u64{0} - a;
    // The binade k holds the sums below 2^(53 + k) (k = 0 for every sum below
    // 2^53, whose last place is at most 1: there the plateaus never pay).
    int k = s >= 0x1p53 ? std::ilogb(s) - 52 : 0;
    for (u64 od = 0; od < n; ++k) {
        const double brzeg = std::ldexp(1.0, 53 + k);
        // The terms od .. do_ - 1 come with the sum in binade k.
        const u64 do_ = siega(s, x0, od, ostatni, brzeg);
        const double wzrost = wzrost_sredni(x0 + static_cast<double>(od), static_cast<double>(do_ - od));
        if (std::ldexp(1.0, k) >= wyrazow * wzrost) {
            return od;
        }
        od = std::max(od, do_);
    }
    return n;
}

double plaskowyzow(double s, u64 a0, u64 od, u64 n, const Ulamek& u) {
    // T grows by about 6x per term: the levels of [x0, x1) number about
    // (T(x1) - T(x0)) / 2^k, with 2^k from the sum at x0, over pieces short
    // enough that 2^k and 6x change little within one. The ties of a level
    // span 2^(k-11) of T's growth, so 2^(k-11) / 6x terms.
    const Wielomian w(u);
    double razem = 0;
    for (u64 i = od; i < n;) {
        const u64 dlugosc = std::max<u64>(1, std::min(n - i, (a0 + i) / 64));
        const double S = s + suma_przyblizona(w.x(a0), static_cast<double>(i));
        const double x0 = w.x(a0 + i);
        if (S > 0 && std::isfinite(S)) {
            const double jednostka = std::ldexp(1.0, std::ilogb(S) - 52);
            const double poziomy = wzrost_przyblizony(x0, static_cast<double>(dlugosc)) / jednostka;
            razem += poziomy * (1 + std::min(1.0, jednostka / 2048 / (6 * x0)));
        }
        i += dlugosc;
    }
    return razem;
}

Trasa trasa(double s, u64 a, u64 n, const Ulamek& u, const Jadra* jadra) {
    Trasa t;
    // Progress units: terms of the blocks, or plain steps without kernels.
    const double wyrazow = jadra == nullptr ? krokow_na_poziom : jadra->wyrazow_na_poziom;
    const auto waga_kroku =
        static_cast<u64>(std::max<long long>(1, std::llround(jadra == nullptr ? 1.0 : jadra->przyspieszenie)));
    const auto waga_plaskowyzu = static_cast<u64>(std::max<long long>(1, std::llround(wyrazow)));
    u64 zrobione = 0;  // terms routed so far, from a
    auto wez = [&](Sposob sposob, u64 ile, u64 waga, u64 budzet) {
        ile = std::min(ile, n - zrobione);
        if (ile > 0) {
            t.odcinki.push_back({sposob, a + zrobione, ile, waga, budzet});
            t.budzet += budzet;
            zrobione += ile;
        }
    };
    auto kroki = [&](u64 ile) { wez(Sposob::kroki, ile, waga_kroku, iloczyn(waga_kroku, std::min(ile, n - zrobione))); };
    // The terms not routed yet before the argument x, and up to x itself.
    auto przed_argumentem = [&](u64 x) { return x > a + zrobione ? x - (a + zrobione) : 0; };
    auto do_argumentu = [&](u64 x) {
        return x >= a + zrobione && zrobione < n ? std::min(x - (a + zrobione), n - zrobione - 1) + 1 : 0;
    };

    // 1. and 2.: the blocks, and the first fractional terms before them.
    const u64 ostatni_b = jadra == nullptr ? 0 : ostatni_blokow(u);
    if (ostatni_b >= a) {
        if (u.F > 0 && ostatni_b >= poczatek_ulamkowych) {
            kroki(przed_argumentem(poczatek_ulamkowych));
        }
        const u64 przed = bloki_wymuszone ? n : przed_plaskowyzami(s, a, n, wyrazow, u);
        const u64 ile = std::min(przed > zrobione ? przed - zrobione : 0, do_argumentu(ostatni_b));
        wez(Sposob::bloki, ile, 1, ile);
    }
    // 3. to 5.: where the plateaus can take the terms, plain steps up to where
    // they pay; the plateaus; plain steps for whatever lies past them.
    const u64 ostatni_p = ostatni_plaskowyzow(u);
    if (zrobione < n && ostatni_p >= a + zrobione) {
        const u64 przed = przed_plaskowyzami(s, a, n, krokow_na_poziom, u);
        kroki(przed > zrobione ? przed - zrobione : 0);
        const u64 ile = std::min(n - zrobione, do_argumentu(ostatni_p));
        const double ile_plaskowyzow = std::min(1e15, plaskowyzow(s, a, zrobione, zrobione + ile, u));
        wez(Sposob::plaskowyze, ile, waga_plaskowyzu,
            iloczyn(waga_plaskowyzu, static_cast<u64>(ile_plaskowyzow) + 1));
    }
    kroki(n - zrobione);
    return t;
}

void wymus_bloki(bool tak) {
    bloki_wymuszone = tak;
}
