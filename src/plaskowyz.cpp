#include "plaskowyz.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "krok.h"
#include "watki.h"

namespace {

// The walk needs the levels (g + 1/2) * 2^K -+ q as whole numbers of units,
// and q = 2^(K-12) is one from K = 12 on.
constexpr int K_najmniejsze = 12;

// The integers the walk works in: 128 bits while the terms stay below
// 3 * 2^124 (the arguments' a * 2^F + ph below 2^62) and 2^K is small enough
// that a level above them still fits, else 192 bits. Both have the same
// operations (dlugie.h); these few tell them apart.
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
N dwa_do(int s) {
    return w_lewo(liczba<N>(1), s);
}

template <class N>
bool co_najmniej(N x, N y) {
    return !mniejsze(x, y);
}

// Bounds of the terms, in units 2^-2F. With B = a * 2^F + ph below 2^b (b =
// 62 for 128 bits, 64 for 192), the exact T = 3B^2 - 2B * 2^F lies below
// 3 * 2^(2b); the x87 unit's term t, below 2^(2b + 2), has its last place at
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
constexpr bool stoi(int K, int b) {
    const int jednostka = 2 * b - 60;
    return 3 * (u64{1} << 60) + 1 < (u64{1} << (K - 1 - jednostka)) - (u64{1} << (K - 12 - jednostka));
}
static_assert(stoi(K_stoi_128, b_128) && !stoi(K_stoi_128 - 1, b_128));
static_assert(stoi(K_stoi_192, b_192) && !stoi(K_stoi_192 - 1, b_192));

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
    explicit Argumenty(const Ulamek& u)
        : u_(u), phi_(argument(0, u)), phi_d_(static_cast<double>(phi_)), skala_(std::ldexp(1.0, -2 * u.F)) {}

    long double x(u64 a) const { return static_cast<long double>(a) + phi_; }  // exact, as argument()
    u64 B(u64 a) const { return (a << u_.F) + u_.ph; }

    // T * 2^2F = 3B^2 - 2B * 2^F = B (3B - 2^(F+1)): the second factor is
    // positive (the argument is at least 1) and below 3 * 2^64; below 2^b_128
    // (where N may be U128) it fits 64 bits.
    template <class N>
    N T(u64 a) const {
        const u64 b = B(a);
        const U128 czynnik = odejmij(mnoz(b, 3), u128(u64{2} << u_.F));
        const N iloczyn = poszerz<N>(mnoz(b, czynnik.lo));
        if (czynnik.hi == 0) {
            return iloczyn;
        }
        return dodaj(iloczyn, w_lewo(poszerz<N>(mnoz(b, czynnik.hi)), 64));
    }

    // The x87 unit's own term at a in units 2^-2F: its whole units, and
    // whether there is anything below one. False where N cannot hold it.
    template <class N>
    bool T_x87(u64 a, N& t, bool& ulamek) const {
        int e = 0;
        const long double czesc = std::frexp(wyraz(x(a)), &e);
        const auto M = static_cast<u64>(std::ldexp(czesc, 64));  // the 64-bit significand, exactly
        const int s = e - 64 + 2 * u_.F;                          // t * 2^2F = M * 2^s
        if (s >= 0) {
            if (s + 64 > static_cast<int>(8 * sizeof(N))) {
                return false;
            }
            t = w_lewo(liczba<N>(M), s);
            ulamek = false;
        } else if (s > -64) {
            t = liczba<N>(M >> -s);
            ulamek = (M << (64 + s)) != 0;
        } else {
            t = liczba<N>(0);
            ulamek = true;
        }
        return true;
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
        : K(K_), jednostka(dwa_do<N>(K_)), c(dodaj(dwa_do<N>(K_ - 1), dwa_do<N>(K_ - 12))),
          dwa_q(dwa_do<N>(K_ - 11)) {}
    int K;
    N jednostka;  // 2^k
    N c;          // h + q
    N dwa_q;      // 2q
};

// Where the plateaus go: to m itself, which must stay below 2^53, or to the
// map of a stretch (binada.h), made before m is known.
class DoSumy {
public:
    explicit DoSumy(u64 m) : m_(m) {}
    u64 m() const { return m_; }

    // Up to d steps of the gain gora, tying or not: how many keep m below 2^53.
    u64 plaskowyz(u64 gora, bool remis, u64 d) {
        if (!remis) {
            const u64 w = ile_sie_miesci(m_, gora, d);
            m_ += w * gora;
            return w;
        }
        // The first tie makes m even, each further one adds gora & ~1.
        const u64 m = (m_ + gora) & ~u64{1};
        if (m >= dwa_do_53) {
            return 0;
        }
        const u64 dalsze = ile_sie_miesci(m, gora & ~u64{1}, d - 1);
        m_ = m + dalsze * (gora & ~u64{1});
        return 1 + dalsze;
    }

private:
    // How many of w steps that each add g keep m below 2^53.
    static u64 ile_sie_miesci(u64 m, u64 g, u64 w) {
        u64 iloczyn = 0;
        if (g == 0 || (!__builtin_mul_overflow(w, g, &iloczyn) && iloczyn < dwa_do_53 - m)) {
            return w;
        }
        return std::min(w, (dwa_do_53 - 1 - m) / g);
    }

    u64 m_;
};

class DoMapy {
public:
    Mapa mapa;

    // All d steps, or none where the map outgrows a binade (then it is no
    // longer wazna).
    u64 plaskowyz(u64 gora, bool remis, u64 d) {
        u64 razem = 0;
        if (__builtin_mul_overflow(remis ? d - 1 : d, remis ? gora & ~u64{1} : gora, &razem) || razem >= dwa_do_53) {
            mapa.wazna = false;
            return 0;
        }
        if (remis) {
            dodaj_krok(mapa, gora, true);  // then m is even
        }
        dodaj_bez_remisow(mapa, razem);
        sprawdz_zakres(mapa);
        return mapa.wazna ? d : 0;
    }
};

// Where a term x (in units 2^-2F) stands against the levels P: its gain
// rounded up, gora = floor((x + h + q) / 2^k), and L = (x + h + q) mod 2^k.
// False where gora reaches 2^53: that term alone takes the sum out of its
// binade.
template <class N>
bool poloz(N x, const Poziomy<N>& P, u64& gora, N& L) {
    const N p = dodaj(x, P.c);
    if (!mniejsze(w_prawo(p, P.K), liczba<N>(dwa_do_53))) {
        return false;
    }
    gora = dolne_slowo(w_prawo(p, P.K));
    L = dolne(p, P.K);
    return true;
}

// Plateau after plateau from a, for at most n terms, in the binade of the
// levels P, into cel. Stops where cel takes fewer steps than a plateau has
// (the sum leaves its binade), and where a term is more than the integers N
// or the binade can take; returns the terms taken. Adds the plateaus to
// kroki.
template <class N, class Cel>
u64 krocz(Cel& cel, const Poziomy<N>& P, u64 a, u64 n, const Argumenty& arg, u64& kroki) {
    const u64 poczatek = n;
    N z = arg.T<N>(a);  // T(a)
    while (n > 0) {
        ++kroki;
        u64 gora = 0;
        N L;
        if (!poloz(z, P, gora, L)) {
            break;
        }
        const N poziom = odejmij(z, L);  // gora * 2^k - (h + q): L = 0 there
        // Every T of this gora lies below the next level; eps for all of them.
        const N e = eps_ponizej(dodaj(poziom, P.jednostka));
        u64 d = 1;
        u64 wziete = 0;
        if (co_najmniej(L, e) && !mniejsze(P.dwa_q, dodaj(L, e))) {
            // eps <= L <= 2q - eps: ties, up to the last T at most 2q - eps
            d = arg.ile_nie_wiecej<N>(a, n, odejmij(dodaj(poziom, P.dwa_q), e), z, z);
            wziete = cel.plaskowyz(gora, true, d);
        } else if (co_najmniej(L, dodaj(P.dwa_q, e)) && !mniejsze(P.jednostka, dodaj(L, e))) {
            // 2q + eps <= L <= 2^k - eps: no tie, up to the last T at most 2^k - eps
            d = arg.ile_nie_wiecej<N>(a, n, odejmij(dodaj(poziom, P.jednostka), e), z, z);
            wziete = cel.plaskowyz(gora, false, d);
        } else {
            // Within eps of a level: the x87 unit's own term decides.
            N t, Lt;
            bool ulamek = false;
            u64 gora_t = 0;
            if (!arg.T_x87<N>(a, t, ulamek) || !poloz(t, P, gora_t, Lt)) {
                break;
            }
            // (t + h + q) mod 2^k at most 2q: t's own part below a unit counts.
            const bool remis = mniejsze(Lt, P.dwa_q) || (!ulamek && !mniejsze(P.dwa_q, Lt));
            wziete = cel.plaskowyz(gora_t, remis, 1);
            if (wziete == 1 && n > 1) {
                z = arg.T<N>(a + 1);
            }
        }
        a += wziete;
        n -= wziete;
        if (wziete < d) {
            break;
        }
    }
    return poczatek - n;
}

// Levels in a binade from which its bulk is mapped on all cores.
constexpr double poziomow_na_watki = 16384;
// Stretches of it, about alike in levels.
constexpr u64 kawalkow = 64;

// How many of the n terms from a surely keep m below 2^53: each step gains
// at most T / 2^k + 1 (h + q is barely more than half of 2^k, eps tiny), so
// that many while their sum stays below what m has left. In extended, with
// some room for its roundings; the sum of the terms from a is written as
// positive parts, not as a difference of closed forms, which would cancel
// where what m has left is small.
u64 na_pewno_w_binadzie(const Binada& b, u64 a, u64 n, const Argumenty& arg) {
    const long double x = arg.x(a);
    const long double Tx = 3 * x * x - 2 * x;
    const long double zostalo = static_cast<long double>(dwa_do_53 - 1 - b.m) * (1 - 0x1p-32L);
    const long double jednostka = std::ldexp(1.0L, b.k);
    auto miesci = [&](u64 d) {
        const auto y = static_cast<long double>(d);
        const long double suma = y * Tx + (3 * x - 1) * y * (y - 1) + y * (y - 1) * (2 * y - 1) / 2;
        return suma / jednostka + y <= zostalo;
    };
    u64 lo = 0, hi = n;  // miesci(lo); the answer is at most hi
    while (lo < hi) {
        const u64 c = hi - (hi - lo) / 2;
        if (miesci(c)) {
            lo = c;
        } else {
            hi = c - 1;
        }
    }
    return lo;
}

// The stretches of the first `ile` terms from a that hold about alike many
// levels: T grows by about as much over each (to cut them, in doubles).
std::vector<u64> granice_kawalkow(u64 a, u64 ile, const Argumenty& arg) {
    const double x0 = static_cast<double>(arg.x(a));
    auto T = [](double x) { return 3 * x * x - 2 * x; };
    const double T0 = T(x0), przyrost = (T(x0 + static_cast<double>(ile)) - T0) / kawalkow;
    std::vector<u64> granice(kawalkow + 1, ile);
    granice[0] = 0;
    for (u64 i = 1; i < kawalkow; ++i) {
        const double x = (1 + std::sqrt(1 + 3 * (T0 + przyrost * static_cast<double>(i)))) / 3;
        granice[i] = std::clamp(static_cast<u64>(std::max(0.0, x - x0)), granice[i - 1], ile);
    }
    return granice;
}

// The terms from a on, at most n, in the binade of b: its bulk, where it has
// many levels, mapped in stretches on all cores, then plateau after plateau
// up to where the sum leaves it. Returns the terms taken; m in b follows.
template <class N>
u64 w_binadzie(Binada& b, u64 a, u64 n, const Argumenty& arg, int F, u64& kroki,
               const std::function<void()>& raport) {
    const Poziomy<N> P(b.k + 2 * F);
    u64 zrobione = 0;
    const u64 pewne = rdzenie() > 1 ? na_pewno_w_binadzie(b, a, n, arg) : 0;
    const double x0 = static_cast<double>(arg.x(a)), y = static_cast<double>(pewne);
    const double poziomow = (6 * x0 * y + 3 * y * y) / std::ldexp(1.0, b.k);  // T's growth over 2^k
    if (pewne > kawalkow && poziomow >= poziomow_na_watki) {
        const std::vector<u64> granice = granice_kawalkow(a, pewne, arg);
        std::vector<Mapa> mapy(kawalkow);
        const u64 przed = kroki;
        rownolegle(
            kawalkow,
            [&](std::size_t i) -> u64 {
                const u64 od = granice[i], ile = granice[i + 1] - od;
                DoMapy cel;
                u64 plaskowyze = 0;
                if (ile > 0 && krocz<N>(cel, P, a + od, ile, arg, plaskowyze) != ile) {
                    cel.mapa.wazna = false;
                }
                mapy[i] = cel.mapa;
                return plaskowyze;
            },
            [&](u64 razem) {
                kroki = przed + razem;
                raport();
            });
        // In order, while they keep the sum in its binade; the rest plateau
        // by plateau.
        double s = zloz(b.m, b.k);
        for (u64 i = 0; i < kawalkow && zastosuj(mapy[i], s, b); ++i) {
            b = rozloz(s, F == 0);
            zrobione = granice[i + 1];
        }
    }
    DoSumy cel(b.m);
    zrobione += krocz<N>(cel, P, a + zrobione, n - zrobione, arg, kroki);
    b.m = cel.m();
    return zrobione;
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
    const u64 ostatni_128 = ostatni_ponizej(u, b_128);
    u64 kroki = 0;  // plateaus and plain steps, for progress
    const std::function<void()> raport = [&] {
        if (postep) {
            postep(std::min(kroki, budzet), budzet);
        }
    };
    while (n > 0) {
        raport();
        if (!std::isfinite(s)) {
            // Infinity stays, and so does a NaN after its first step.
            return krok(s, arg.x(a));
        }
        Binada b = rozloz(s, cale);
        const int K = b.k + 2 * u.F;  // the binade's unit 2^k in units 2^-2F
        u64 w = 0;
        if (b.ok && a >= 2 && K >= K_najmniejsze) {
            if (a <= ostatni_128) {
                const u64 ile = std::min(n, ostatni_128 - a + 1);
                if (K >= K_stoi_128) {
                    w = ile;  // h - q - eps lies above every term: gora 0, no tie
                } else if (K <= K_128) {
                    w = w_binadzie<U128>(b, a, ile, arg, u.F, kroki, raport);
                }
            }
            if (w == 0) {
                if (K >= K_stoi_192) {
                    break;
                }
                w = w_binadzie<U192>(b, a, n, arg, u.F, kroki, raport);
            }
            s = zloz(b.m, b.k);
            a += w;
            n -= w;
        }
        if (w == 0) {
            // The plain extended step, for what the plateaus leave: the step
            // that leaves the binade, a sum that the integers cannot take
            // apart, a term too large for them.
            s = krok(s, arg.x(a));
            ++a;
            --n;
            ++kroki;
        }
    }
    if (postep) {
        postep(budzet, budzet);
    }
    return s;
}
