#include "marsz.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "szukaj.h"
#include "wyrazy.h"

namespace {

// How many of w steps that each add g keep m (below 2^53) below 2^53. A
// product, not a quotient, on the way that every plateau takes.
u64 ile_sie_miesci(u64 m, u64 g, u64 w) {
    const u64 zostalo = dwa_do_53 - 1 - m;
    if (mnoz(w, g) <= U128(zostalo)) {
        return w;
    }
    return zostalo / g;  // g > 0 here: the sum leaves its binade
}

// Where a term x (in units 2^-2F) stands against the thresholds P: its gain
// rounded up, floor((x + h + q) / 2^K), and L = (x + h + q) mod 2^K. False
// where the gain reaches 2^53: that term alone takes the sum out of its
// binade.
template <class N>
bool gdzie(N x, const Progi<N>& P, u64& przyrost, N& L) {
    const N g = P.przyrost(x);
    if (!(g < N(dwa_do_53))) {
        return false;
    }
    przyrost = mlodsze_slowo(g);
    L = P.nad_poziomem(x);
    return true;
}

// T's growth over d terms, W(d) = wzrost_o(dT, d, F) (wielomian.h), held two
// ways, with c = 6 * 2^2F, dT's own growth a term.
//
// In 64 bits (Wzrost64), where 2^K and every dT of the walk lie below 2^62:
// a level's values, and the growth over a plateau (at most Z < 2^62 plus a
// few dT), fit. There dT >= 2A with A = 3 * 2^2F (B >= 2^F), so 2F <= 59,
// and wherever d dT < 2^63, (d - 1) A is too: each part is one
// multiplication, and W(d) is checked to stay below 2^63.
struct Wzrost64 {
    using R = u64;
    u64 A;

    explicit Wzrost64(int F) : A(u64{3} << (2 * F)) { SUMA_ZALOZENIE(2 * F <= 59); }
    // W(d) into wynik; false where it reaches 2^63.
    bool wzrost(u64 d, u64 dT, u64& wynik) const {
        const U128 p = mnoz(d, dT);
        if (p.starsze() != 0 || p.mlodsze() >> 63 != 0) {
            return false;
        }
        const U128 q = mnoz(d, (d - 1) * A);
        wynik = p.mlodsze() + q.mlodsze();
        return q.starsze() == 0 && q.mlodsze() >> 63 == 0 && wynik >> 63 == 0;
    }
    // W(d) unchecked, for d within a few terms past the root of W(d) = Z
    // with Z < 2^62, as zgadnij's guesses are (to a term, or 2^-40 of it):
    // there W grows by less than 2^62 a term, so W(d) stays below 2^63.
    [[gnu::always_inline]] u64 w_blisko(u64 d, u64 dT) const { return d * dT + d * ((d - 1) * A); }
    u64 c() const { return 2 * A; }
    static double przyblizenie(u64 x) { return static_cast<double>(static_cast<std::int64_t>(x)); }
};

// In N bits (U128, U192), which hold T itself, and so W, for every argument
// walked.
template <class N>
struct WzrostN {
    using R = N;
    int F;

    explicit WzrostN(int F_) : F(F_) {}
    bool wzrost(u64 d, const N& dT, N& wynik) const {
        wynik = wzrost_o(dT, d, F);
        return true;
    }
    N w_blisko(u64 d, const N& dT) const { return wzrost_o(dT, d, F); }
    N c() const { return N(6) << (2 * F); }
    static double przyblizenie(const N& x) { return ::przyblizenie(x); }
};

// The walk in terms of where T stands, not of T: its gain rounded up g and
// L = (T + h + q) mod 2^K (binada.h), with T's growth to the next argument,
// dT = (6B + 2^F) 2^F. Moving on by d terms adds W(d) to L, carrying into g,
// and c d to dT. So a level's values are all the walk holds; T itself is
// taken apart once, at the start. Where L stands against the levels is
// binada.h's classifier, with the margin eps of the terms of the gain g.
template <class Wz>
class Marsz {
public:
    using R = typename Wz::R;

    Marsz(u64 a, const Progi<R>& P, u64 g, R L, R dT, const Ulamek& u)
        : P_(P), wz_(u.F), skala_(std::ldexp(1.0, -2 * u.F)), a_(a), g_(g), L_(L), dT_(dT) {
        ustaw_eps();
    }

    u64 a() const { return a_; }
    u64 g() const { return g_; }
    Polozenie polozenie() const { return o_.polozenie(L_); }

    // The first term past a bound, from here: d, and W(d).
    struct Granica {
        u64 d;
        R w;
    };

    // How many terms from here, at most ile (>= 1), stay in the region p
    // (not niepewne): T grows by at most Z = zapas over them. The first d
    // with W(d) > Z, or ile (then w is not set). The guess (zgadnij), then W
    // exactly there and at its neighbour by one growth; or else a search out
    // from the guess.
    [[gnu::always_inline]] Granica do_granicy(Polozenie p, u64 ile) const {
        const R Z = o_.zapas(L_, p);
        if (ile == 1 || Z < dT_) {
            return {1, dT_};
        }
        const double b = Wz::przyblizenie(dT_) * skala_ - 3;
        const u64 d0 = zgadnij(Z, b, 1 / b, ile);
        const R W0 = wz_.w_blisko(d0, dT_);
        if (pierwszy_ponad(Z, d0, W0)) {
            return {d0, W0};
        }
        if (!(Z < W0)) {
            const R W1 = W0 + (dT_ + wz_.c() * d0);  // W(d0 + 1)
            if (d0 + 1 == ile || pierwszy_ponad(Z, d0 + 1, W1)) {
                return {d0 + 1, W1};
            }
        }
        const u64 d = pierwszy_od(1, ile, d0, [&](u64 i) {
            R Wi;
            return i >= ile || !wz_.wzrost(i, dT_, Wi) || Z < Wi;
        });
        R Wd{};
        if (d < ile) {
            wz_.wzrost(d, dT_, Wd);
        }
        return {d, Wd};
    }

    // On past the terms up to koniec: T grown by koniec.w, no further than
    // the end of the next level's region. False where the gain reaches 2^53.
    [[gnu::always_inline]] bool naprzod(const Granica& koniec) { return ustaw(koniec.d, 0, L_ + koniec.w); }

    // On by the one term here.
    bool naprzod_o_jeden() { return naprzod({1, dT_}); }

    // Level after level at once (the 64-bit walk only), from a region
    // without ties. Every region's end is g 2^K plus its bound, less h + q,
    // so, from here, the j-th level's regions end where T has grown by
    //   Z = j 2^K + bez_do - L0   (without ties, gain g0 + j)
    //   Z = j 2^K + remis_do - L0 (ties, gain g0 + j)
    // over the first d terms with W(d) > Z. Those ends do not depend on one
    // another: each is guessed from Z alone (from the growth here) and
    // checked exactly with its neighbour, and the next term after each is
    // checked to lie in a region that is not niepewne. The margin is that of
    // the gain here, which holds while the gain keeps its width in bits
    // (ustaw_eps). Where a check fails, a term lies within the margin of a
    // level, or the gain's width would change, the walk stands at that term
    // and goes on plateau by plateau. Each region goes to cel as a plateau.
    // Returns the terms taken; koniec where cel took fewer than a region
    // (the sum leaves its binade there).
    template <class Cel>
        requires std::is_same_v<R, u64>
    u64 poziomami(Cel& cel, u64 ile, u64& plaskowyze, bool& koniec) {
        const u64 jednostka = P_.jednostka, L0 = L_;
        const u64 g_szerszy = bity_g_ >= 63 ? ~u64{0} : u64{1} << bity_g_;  // the first gain of more bits
        const double r = 1 / (Wz::przyblizenie(dT_) * skala_ - 3), r_skala = r * skala_, trzy_r = 3 * r;
        const double szereg_do = wzrost_odwrotny_szeregiem_do(r);
        u64 przed = 0;       // terms taken, from here
        u64 poziom = 0;      // levels passed
        bool remis = false;  // the region's kind
        u64 L = L0;          // where the term at przed stands, from level g0 + poziom
        while (g_ + poziom < g_szerszy) {
            const u64 Z = poziom * jednostka + (remis ? o_.remis_do : o_.bez_do) - L0;
            // The guess by the series (as zgadnij's); far from here, where
            // the growth here gives it only through a root, the walk goes on
            // plateau by plateau, from a new start.
            const double w = Wz::przyblizenie(Z) * r_skala;
            if (Z >> 62 != 0 || !(w <= szereg_do)) {
                break;
            }
            const u64 d = static_cast<u64>(static_cast<std::int64_t>(wzrost_odwrotny_szereg(w, trzy_r))) + 1;
            if (d <= przed || d + 1 >= ile) {
                break;
            }
            const u64 Wd = wz_.w_blisko(d, dT_);
            if (!pierwszy_ponad(Z, d, Wd)) {
                break;
            }
            ++plaskowyze;
            const u64 wziete = cel.plaskowyz(g_ + poziom, remis, d - przed);
            if (wziete < d - przed) {
                koniec = true;
                return przed + wziete;
            }
            przed = d;
            // The next term, from level g0 + poziom: past the region's end.
            L = L0 + Wd - poziom * jednostka;
            if (L >= jednostka) {
                L -= jednostka;
                ++poziom;
                if (L >= jednostka) {
                    break;  // past a whole level: not this way
                }
            }
            const Polozenie p = o_.polozenie(L);
            if (p == Polozenie::niepewne) {
                break;  // within a margin: the extended term decides
            }
            remis = p == Polozenie::remis;
        }
        if (przed == 0) {
            return 0;
        }
        // The walk stands at the term after the last region taken.
        koniec = !ustaw(przed, poziom, L);
        return przed;
    }

private:
    // Whether d is the first term past Z, given Wd = W(d): W(d) > Z >= W(d - 1).
    [[gnu::always_inline]] bool pierwszy_ponad(const R& Z, u64 d, const R& Wd) const {
        return Z < Wd && !(Z < Wd - (dT_ + wz_.c() * (d - 1)));
    }

    // The walk on by d terms, past `poziomy` levels, to where L stands at
    // the next term, counted from the level it reached (any number of levels
    // further, carried into g). False where the gain reaches 2^53.
    [[gnu::always_inline]] bool ustaw(u64 d, u64 poziomy, R L) {
        dT_ = dT_ + wz_.c() * d;
        a_ += d;
        g_ += poziomy;
        // L past the level: one level, as a rule.
        if (!(L < P_.jednostka)) {
            if (L < P_.jednostka + P_.jednostka) {
                L = L - P_.jednostka;
                ++g_;
            } else {
                const R dalsze = L >> P_.K;
                if (!(dalsze < R(dwa_do_53 - g_))) {
                    return false;
                }
                g_ += mlodsze_slowo(dalsze);
                L = modulo_potegi(L, P_.K);
            }
        }
        L_ = L;
        if (static_cast<int>(std::bit_width(g_)) != bity_g_) {
            ustaw_eps();
        }
        return g_ < dwa_do_53;
    }

    // The guess at the first d with W(d) > Z: past the root of W(d) = Z,
    // which is 3d^2 + b d = Z 2^-2F with b = dT 2^-2F - 3 (r = 1/b), as
    // wielomian.h's wzrost_odwrotny finds it; from 1 to ile - 1.
    [[gnu::always_inline]] u64 zgadnij(const R& Z, double b, double r, u64 ile) const {
        double d = wzrost_odwrotny(b, r, Wz::przyblizenie(Z) * skala_);
        d = d < 1 ? 1 : d > 0x1p62 ? 0x1p62 : d;
        return std::min(static_cast<u64>(static_cast<std::int64_t>(d)) + 1, ile - 1);
    }

    // The margin and the classifier's regions for the terms of the gain g:
    // all lie below the next level, (g + 1) 2^K - h - q, which has K +
    // bit_width(g) bits (fewer for g = 0): eps_ponizej of that, for every
    // gain of g's width.
    void ustaw_eps() {
        bity_g_ = static_cast<int>(std::bit_width(g_));
        o_ = P_.obszary(eps_ponizej<R>(P_.K + bity_g_));
    }

    Progi<R> P_;
    Wz wz_;
    double skala_;  // 2^-2F
    u64 a_;
    u64 g_;
    R L_;
    R dT_;
    int bity_g_ = 0;
    Obszary<R> o_{};
};

} // namespace

u64 DoSumy::plaskowyz(u64 przyrost, bool remis, u64 d) {
    const u64 m = po_pierwszym(m_, przyrost, remis);
    if (m >= dwa_do_53) {
        return 0;
    }
    const u64 g = dalszy(przyrost, remis);
    const u64 dalsze = ile_sie_miesci(m, g, d - 1);
    m_ = m + dalsze * g;
    return 1 + dalsze;
}

u64 DoMapy::plaskowyz(u64 przyrost, bool remis, u64 d) {
    const u64 g = dalszy(przyrost, remis);
    if (ile_sie_miesci(0, g, d - 1) < d - 1) {
        mapa.gotowa = false;
        return 0;
    }
    dodaj_plaskowyz(mapa, przyrost, remis, d);
    sprawdz_zakres(mapa);
    return mapa.gotowa ? d : 0;
}

namespace {

// The walk from marsz's argument, at most n terms, into cel; P the thresholds
// in N bits, for the extended terms. Returns the terms taken.
template <class N, class Wz, class Cel>
u64 idz(Cel& cel, Marsz<Wz>& marsz, const Progi<N>& P, u64 n, const Ulamek& u, u64& plaskowyze) {
    const u64 poczatek = n;
    while (n > 0) {
        const Polozenie p = marsz.polozenie();
        if constexpr (std::is_same_v<Wz, Wzrost64>) {
            if (p == Polozenie::bez_remisu) {
                // Level after level at once, while the regions and the terms
                // after them allow (it counts its own plateaus).
                bool koniec = false;
                const u64 poziomami = marsz.poziomami(cel, n, plaskowyze, koniec);
                n -= poziomami;
                if (koniec) {
                    break;
                }
                if (poziomami > 0) {
                    continue;
                }
            }
        }
        ++plaskowyze;
        u64 d = 1;
        u64 wziete = 0;
        if (p != Polozenie::niepewne) {
            // The plateau: every argument whose T stays within zapas of here.
            const bool remis = p == Polozenie::remis;
            const auto koniec = marsz.do_granicy(p, n);
            d = koniec.d;
            wziete = cel.plaskowyz(marsz.g(), remis, d);
            if (wziete == d && d < n) {
                if (!marsz.naprzod(koniec)) {
                    return poczatek - (n - wziete);
                }
            }
        } else {
            // Within eps of a level: the extended term itself decides.
            N t, Lt;
            u64 przyrost_t = 0;
            if (!wyraz_w_jednostkach(marsz.a(), u, t) || !gdzie(t, P, przyrost_t, Lt)) {
                break;
            }
            wziete = cel.plaskowyz(przyrost_t, P.polozenie(Lt, N(0)) == Polozenie::remis, 1);
            if (wziete == 1 && n > 1 && !marsz.naprzod_o_jeden()) {
                return poczatek - (n - wziete);
            }
        }
        n -= wziete;
        if (wziete < d) {
            break;
        }
    }
    return poczatek - n;
}

} // namespace

template <class N, class Cel>
u64 krocz(Cel& cel, const Progi<N>& P, u64 a, u64 n, const Wielomian& wielomian, const Ulamek& u, u64& plaskowyze) {
    SUMA_ZALOZENIE(a >= 2 && P.K >= K_q);
    if (n == 0) {
        return 0;
    }
    u64 g = 0;
    N L;
    if (!gdzie(wielomian.T<N>(a), P, g, L)) {
        return 0;
    }
    const N dT = wzrost_na_wyraz<N>(wielomian.B(a), u.F);
    // In 64 bits where 2^K and every growth of a term up to the last one fit
    // 62: then a level's values and the growth over one fit 64.
    if (P.K <= 62 && wzrost_na_wyraz<N>(wielomian.B(a + n - 1), u.F) < N(u64{1} << 62)) {
        Marsz<Wzrost64> marsz(a, Progi<u64>(P.K), g, mlodsze_slowo(L), mlodsze_slowo(dT), u);
        return idz(cel, marsz, P, n, u, plaskowyze);
    }
    Marsz<WzrostN<N>> marsz(a, P, g, L, dT, u);
    return idz(cel, marsz, P, n, u, plaskowyze);
}

template u64 krocz<U128, DoSumy>(DoSumy&, const Progi<U128>&, u64, u64, const Wielomian&, const Ulamek&, u64&);
template u64 krocz<U128, DoMapy>(DoMapy&, const Progi<U128>&, u64, u64, const Wielomian&, const Ulamek&, u64&);
template u64 krocz<U192, DoSumy>(DoSumy&, const Progi<U192>&, u64, u64, const Wielomian&, const Ulamek&, u64&);
