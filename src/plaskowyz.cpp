#include "plaskowyz.h"

#include <algorithm>
#include <cmath>

#include "krok.h"

namespace {

// Plateaus between two reports of progress.
constexpr u64 miedzy_raportami = 4096;
// Below this the levels are no whole numbers of units (q = 2^(K-12)).
constexpr int K_najmniejsze = 13;

// The integers the walk works in: 128 bits while the terms stay below 2^126
// (the arguments' a * 2^F + ph below 2^62) and 2^K is small enough that a
// level above them still fits, else 192 bits. Both have the same operations
// (dlugie.h); these few tell them apart.
template <class N>
N liczba(u64 x);
template <>
U128 liczba<U128>(u64 x) {
    return u128(x);
}
template <>
U192 liczba<U192>(u64 x) {
    return u192(x);
}

template <class N>
N poszerz(U128 x);
template <>
U128 poszerz<U128>(U128 x) {
    return x;
}
template <>
U192 poszerz<U192>(U128 x) {
    return u192(x);
}

u64 dolne_slowo(U128 x) {
    return x.lo;
}
u64 dolne_slowo(U192 x) {
    return x.lo.lo;
}

template <class N>
N potega_(int s) {
    return w_lewo(liczba<N>(1), s);
}

template <class N>
bool co_najmniej(N x, N y) {
    return !mniejsze(x, y);
}

// B = a * 2^F + ph below this: T in 128 bits (3B^2 < 3 * 2^124 < 2^126).
constexpr u64 B_128 = u64{1} << 62;
// With terms below 2^126, and 2^K at most 2^124, every level the walk
// computes, below (gora + 1) * 2^K <= T + 1.5 * 2^K, fits 128 bits.
constexpr int K_128 = 124;

// From where 2^(K-1) - 2^(K-12) lies above every term with its eps, none
// gains anything: the sum stands still. Terms below 2^126 (128 bits) or
// below 3 * 2^128 (192 bits, whole arguments below 2^64).
constexpr int K_stoi_128 = 127;
constexpr int K_stoi_192 = 132;

// eps in units 2^-2F for every term whose exact value lies below V: 3 of its
// last places. A term below V has its exponent at most that of V (V's bit
// length less 1, less 2F), and as t may round up to the next power of two,
// its last place is at most 2^(that exponent - 62); below one unit, 3 units
// still bound 2.25 of them.
template <class N>
N eps_ponizej(N V) {
    const int b = dlugosc(V);
    return b <= 63 ? liczba<N>(3) : w_lewo(liczba<N>(3), b - 63);
}

// The arguments a + ph * 2^-F, their exact terms, and where those pass a value.
class Argumenty {
public:
    explicit Argumenty(const Ulamek& u) : u_(u), phi_(argument(0, u)), phi_d_(static_cast<double>(phi_)), skala_(std::ldexp(1.0, -2 * u.F)) {}

    long double x(u64 a) const { return static_cast<long double>(a) + phi_; }  // exact, as argument()
    u64 B(u64 a) const { return (a << u_.F) + u_.ph; }

    // T * 2^2F = 3B^2 - 2B * 2^F (N = U128 only for B below B_128).
    template <class N>
    N T(u64 a) const {
        const u64 b = B(a);
        const N kwadrat = poszerz<N>(mnoz(b, b));
        return odejmij(dodaj(w_lewo(kwadrat, 1), kwadrat), w_lewo(liczba<N>(b), u_.F + 1));
    }

    // ile_nie_wiecej, given z = T(a); where d < ile, also T at a + d.
    template <class N>
    u64 ile_nie_wiecej(u64 a, u64 ile, N V, N z, N& za) const {
        auto powyzej = [&](u64 d) {
            if (d >= ile) {
                return true;
            }
            const N t = T<N>(a + d);
            if (mniejsze(V, t)) {
                za = t;
                return true;
            }
            return false;
        };
        // A guess in doubles: the root d of T(x + d) - T(x) = V - z, that is
        // 3d^2 + bd = D with b = 6x - 2 (in units 2^-2F, scaled alike), in
        // the form without cancellation; where 3D/b^2 is tiny, one Newton
        // step from D/b, which spares the square root. Then the exact T
        // settles it, galloping out from the guess and halving, as T grows
        // with the argument.
        const double D = przyblizenie(odejmij(V, z)) * skala_;
        const double b = 6 * (static_cast<double>(a) + phi_d_) - 2;
        const double r = 1 / b;
        const double w = D * r;
        const double d = w < b * 0x1p-24 ? w * (1 - 3 * w * r) : 2 * D / (b + std::sqrt(b * b + 12 * D));
        const u64 zgadniete = !(d >= 1) ? 1 : d >= static_cast<double>(ile) ? ile : static_cast<u64>(d) + 1;
        u64 lo = 0, hi = ile;  // powyzej(lo) false, powyzej(hi) true
        N przy_hi{};           // T at a + hi, once hi < ile
        if (powyzej(zgadniete)) {
            hi = zgadniete;
            przy_hi = za;
            for (u64 krok = 1; hi - lo > 1; krok *= 2) {
                const u64 c = hi - std::min(krok, hi - lo - 1);
                if (!powyzej(c)) {
                    lo = c;
                    break;
                }
                hi = c;
                przy_hi = za;
            }
        } else {
            lo = zgadniete;
            for (u64 krok = 1; hi - lo > 1; krok *= 2) {
                const u64 c = lo + std::min(krok, hi - lo - 1);
                if (powyzej(c)) {
                    hi = c;
                    przy_hi = za;
                    break;
                }
                lo = c;
            }
        }
        while (hi - lo > 1) {
            const u64 c = lo + (hi - lo) / 2;
            if (powyzej(c)) {
                hi = c;
                przy_hi = za;
            } else {
                lo = c;
            }
        }
        za = przy_hi;
        return hi;
    }

private:
    Ulamek u_;
    long double phi_;
    double phi_d_;  // phi, roughly
    double skala_;  // 2^-2F
};

// The levels of the binade k, in units 2^-2F (K = k + 2F).
template <class N>
struct Poziomy {
    explicit Poziomy(int K_)
        : K(K_), jednostka(potega_<N>(K_)), c(dodaj(potega_<N>(K_ - 1), potega_<N>(K_ - 12))),
          dwa_q(potega_<N>(K_ - 11)) {}
    int K;
    N jednostka;  // 2^k
    N c;          // h + q
    N dwa_q;      // 2q
};

// m after w steps that each add g, or how many of them keep it below 2^53.
u64 ile_sie_miesci(u64 m, u64 g, u64 w) {
    u64 iloczyn;
    if (g == 0 || (!__builtin_mul_overflow(w, g, &iloczyn) && iloczyn < dwa_do_53 - m)) {
        return w;
    }
    return std::min(w, (dwa_do_53 - 1 - m) / g);
}

// The walk, from s = m * 2^k (b), as long as the integers N can carry it:
// while the terms stay in them and K <= K_max. Returns the terms it took.
// z is T(a) when z_znane.
template <class N>
u64 krocz(Binada& b, u64 a, u64 n, const Argumenty& arg, int F, int K_max, u64& kroki, const Postep& postep,
          u64 budzet) {
    const u64 poczatek = n;
    Poziomy<N> poziomy(K_najmniejsze);
    N z = arg.T<N>(a);
    while (n > 0) {
        const int K = b.k + 2 * F;  // the binade's unit 2^k in units 2^-2F
        if (K < K_najmniejsze || K > K_max || a < 2) {
            break;
        }
        if (postep && ++kroki % miedzy_raportami == 0) {
            postep(std::min(kroki, budzet), budzet);
        }
        if (K != poziomy.K) {
            poziomy = Poziomy<N>(K);
        }
        const N p = dodaj(z, poziomy.c);
        const N G = w_prawo(p, K);
        if (!mniejsze(G, liczba<N>(dwa_do_53))) {
            break;  // this term alone takes the sum out of its binade
        }
        const u64 gora = dolne_slowo(G);
        const N L = dolne(p, K);
        const N poziom = odejmij(z, L);  // gora * 2^k - (h + q): L = 0 there
        // Every T of this gora lies below the next level; eps for all of them.
        const N e = eps_ponizej(dodaj(poziom, poziomy.jednostka));
        N koniec;  // the largest T of the plateau
        bool remis;
        if (co_najmniej(L, e) && !mniejsze(poziomy.dwa_q, dodaj(L, e))) {
            remis = true;  // eps <= L <= 2q - eps
            koniec = odejmij(dodaj(poziom, poziomy.dwa_q), e);
        } else if (co_najmniej(L, dodaj(poziomy.dwa_q, e)) && !mniejsze(poziomy.jednostka, dodaj(L, e))) {
            remis = false;  // 2q + eps <= L <= 2^k - eps
            koniec = odejmij(dodaj(poziom, poziomy.jednostka), e);
        } else {
            break;  // within eps of a level: the x87 unit's term decides
        }
        const u64 d = arg.ile_nie_wiecej<N>(a, n, koniec, z, z);
        // The plateau's d steps, while m stays below 2^53.
        u64 wziete;
        if (!remis) {
            wziete = ile_sie_miesci(b.m, gora, d);
            b.m += wziete * gora;
        } else {
            // The first tie makes m even, each further one adds gora & ~1.
            const u64 m = (b.m + gora) & ~u64{1};
            if (m >= dwa_do_53) {
                break;
            }
            const u64 dalsze = ile_sie_miesci(m, gora & ~u64{1}, d - 1);
            b.m = m + dalsze * (gora & ~u64{1});
            wziete = 1 + dalsze;
        }
        a += wziete;
        n -= wziete;
        if (wziete < d) {
            break;  // the next step leaves the binade
        }
    }
    return poczatek - n;
}

} // namespace

U192 dokladny_wyraz(u64 a, const Ulamek& u) {
    return Argumenty(u).T<U192>(a);
}

u64 ile_nie_wiecej(u64 a, u64 ile, const Ulamek& u, U192 V) {
    const Argumenty arg(u);
    U192 za;
    return arg.ile_nie_wiecej<U192>(a, ile, V, arg.T<U192>(a), za);
}

double plaskowyzami(double s, u64 a, u64 n, const Ulamek& u, const Postep& postep, u64 budzet) {
    const bool cale = u.F == 0;
    const Argumenty arg(u);
    // The last argument whose terms 128 bits carry.
    const u64 ostatni_128 = (B_128 - 1 - u.ph) >> u.F;
    u64 kroki = 0;  // plateaus and plain steps, for progress
    while (n > 0) {
        if (!std::isfinite(s)) {
            // Infinity stays, and so does a NaN after its first step.
            return krok(s, arg.x(a));
        }
        Binada b = rozloz(s, cale);
        if (b.ok) {
            const int K = b.k + 2 * u.F;
            u64 w = 0;
            if (a <= ostatni_128) {
                const u64 ile = std::min(n, ostatni_128 - a + 1);
                if (K >= K_stoi_128) {
                    w = ile;  // h - q - eps lies above every term: gora 0, no tie
                } else if (K <= K_128) {
                    w = krocz<U128>(b, a, ile, arg, u.F, K_128, kroki, postep, budzet);
                }
            }
            if (w == 0) {
                if (K >= K_stoi_192) {
                    return s;
                }
                w = krocz<U192>(b, a, n, arg, u.F, K_stoi_192 - 1, kroki, postep, budzet);
            }
            s = zloz(b.m, b.k);
            a += w;
            n -= w;
            if (w > 0) {
                continue;
            }
        }
        // The plain extended step, for what the plateaus leave: a term
        // within eps of a level, the step that leaves the binade, a sum that
        // the integers cannot take apart.
        s = krok(s, arg.x(a));
        ++a;
        --n;
        ++kroki;
    }
    if (postep) {
        postep(budzet, budzet);
    }
    return s;
}
