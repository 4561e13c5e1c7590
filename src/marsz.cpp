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
    const N w_gore = P.w_gore(x);
    if (!(w_gore < N(dwa_do_53))) {
        return false;
    }
    przyrost = mlodsze_slowo(w_gore);
    L = P.nad_poziomem(x);
    return true;
}

// T's growth over d terms from an argument where it grows by dT to the next:
// W(d) = d dT + A d (d - 1), with A = 3 * 2^2F, exactly (T is a quadratic;
// its second difference is 2A). Two ways to hold it:
//
// In 64 bits, where 2^K and every dT of the walk lie below 2^62 (Wzrost64):
// a level's values, and the growth over a plateau (at most Z < 2^62 plus a
// few dT), fit. dT >= 2A (B >= 2^F), so wherever d dT < 2^63, (d - 1) A
// does too: each part is one multiplication, and W(d) is checked to stay
// below 2^63.
struct Wzrost64 {
    using R = u64;
    u64 A;

    explicit Wzrost64(int F2) : A(u64{3} << F2) {}
    // W(d) into w; false where it reaches 2^63.
    [[gnu::always_inline]] bool w(u64 d, u64 dT, u64& w) const {
        const U128 p = mnoz(d, dT);
        if (p.starsze() != 0 || p.mlodsze() >> 63 != 0) {
            return false;
        }
        const U128 q = mnoz(d, (d - 1) * A);
        w = p.mlodsze() + q.mlodsze();
        return q.starsze() == 0 && q.mlodsze() >> 63 == 0 && w >> 63 == 0;
    }
    u64 c() const { return 2 * A; }
    static double przyblizenie(u64 x) { return static_cast<double>(static_cast<std::int64_t>(x)); }
};

// In N bits (U128, U192), which hold T itself, and so W, for every argument
// walked.
template <class N>
struct WzrostN {
    using R = N;
    int F2;

    explicit WzrostN(int F2_) : F2(F2_) {}
    bool w(u64 d, const N& dT, N& w) const {
        w = dT * d + (N(mnoz(d, d - 1)) * 3 << F2);
        return true;
    }
    N c() const { return N(6) << F2; }
    static double przyblizenie(const N& x) { return ::przyblizenie(x); }
};

// The walk in terms of where T stands, not of T: its gain rounded up g and
// L = (T + h + q) mod 2^K (binada.h), with T's growth to the next argument,
// dT = (6B + 2^F) 2^F. Moving on by d terms adds W(d) to L, carrying into g,
// and 2A d to dT. So a level's values are all the walk holds; T itself is
// taken apart once, at the start.
template <class Wz>
class Marsz {
public:
    using R = typename Wz::R;

    Marsz(u64 a, const Progi<R>& P, u64 g, R L, R dT, int F)
        : P_(P), wz_(2 * F), a3_(std::ldexp(3.0, 2 * F)), a_(a), g_(g), L_(L), dT_(dT) {
        ustaw_eps();
    }

    u64 a() const { return a_; }
    u64 g() const { return g_; }

    // The classifier (binada.h) at L with the margin eps, and the room left
    // within a region that is not niepewne.
    Polozenie polozenie() const {
        if (L_ >= remis_od_ && L_ <= remis_do_) {
            return Polozenie::remis;
        }
        if (L_ >= bez_od_ && L_ <= bez_do_) {
            return Polozenie::bez_remisu;
        }
        return Polozenie::niepewne;
    }
    R zapas(Polozenie p) const { return (p == Polozenie::remis ? remis_do_ : bez_do_) - L_; }

    // The first term past a bound, from here: d, and W(d).
    struct Granica {
        u64 d;
        R w;
    };

    // How many terms from here, at most ile (>= 1), T grows by at most Z
    // over: the first d with W(d) > Z, or ile (then w is not set). A guess in
    // doubles, where the quadratic's root is d = Z / b (1 - A d / b) (b = dT
    // - A) but for a tiny share, and so within a term of the answer; then
    // W exactly there, and at its neighbour by one growth; or else a search
    // out from the guess.
    [[gnu::always_inline]] Granica do_granicy(const R& Z, u64 ile) const {
        if (ile == 1 || Z < dT_) {
            return {1, dT_};
        }
        const double rb = 1 / (Wz::przyblizenie(dT_) - a3_), z = Wz::przyblizenie(Z);
        const double w = z * rb;
        const double popr = a3_ * w * rb;
        // Where the correction is not tiny (plateaus long against x, far up),
        // the root itself.
        double d = popr < 0x1p-20 ? w * (1 - popr) : 2 * z / (1 / rb + std::sqrt(1 / (rb * rb) + 4 * a3_ * z));
        d = d < 1 ? 1 : d > 0x1p62 ? 0x1p62 : d;
        const u64 g = std::min(static_cast<u64>(static_cast<std::int64_t>(d)) + 1, ile - 1);
        R Wg;
        if (wz_.w(g, dT_, Wg)) {
            if (Z < Wg) {
                const R przed = Wg - (dT_ + wz_.c() * (g - 1));  // W(g - 1)
                if (!(Z < przed)) {
                    return {g, Wg};
                }
            } else {
                const R po = Wg + (dT_ + wz_.c() * g);  // W(g + 1)
                if (g + 1 == ile || Z < po) {
                    return {g + 1, po};
                }
            }
        }
        const u64 koniec = pierwszy_od(1, ile, g, [&](u64 i) {
            R Wi;
            return i >= ile || !wz_.w(i, dT_, Wi) || Z < Wi;
        });
        R Wk{};
        if (koniec < ile) {
            wz_.w(koniec, dT_, Wk);
        }
        return {koniec, Wk};
    }

    // On by g.d terms, T grown by g.w, no further than the end of the next
    // level's region. False where the gain reaches 2^53.
    [[gnu::always_inline]] bool naprzod(const Granica& g) {
        dT_ = dT_ + wz_.c() * g.d;
        a_ += g.d;
        // L grows by w, the levels passed go to g: one, as a rule.
        L_ = L_ + g.w;
        if (L_ < P_.jednostka) {
            return true;
        }
        if (L_ < P_.jednostka + P_.jednostka) {
            L_ = L_ - P_.jednostka;
            ++g_;
        } else {
            const R poziomy = L_ >> P_.K;
            if (!(poziomy < R(dwa_do_53 - g_))) {
                return false;
            }
            g_ += mlodsze_slowo(poziomy);
            L_ = modulo_potegi(L_, P_.K);
        }
        if (static_cast<int>(std::bit_width(g_)) != bity_g_) {
            ustaw_eps();
        }
        return g_ < dwa_do_53;
    }

    // On by the one term here.
    bool naprzod_o_jeden() { return naprzod({1, dT_}); }

    // Level after level at once (the 64-bit walk only), from a region
    // without ties. Every region's end is g 2^K plus its bound, less h + q,
    // so, from here, the j-th level's regions end where T has grown by
    //   Z = j 2^K + bez_do - L0   (without ties, gain g0 + j)
    //   Z = j 2^K + remis_do - L0 (ties, gain g0 + j)
    // over the first d terms with W(d) > Z. Those ends do not depend on one
    // another: each is guessed from Z alone (the root of A d^2 + b d = Z, b
    // = dT - A, as w (1 - e + 2e^2) with w = Z / b and e = A w / b, within
    // 5 e^3 w of it) and checked exactly with its neighbour, and the next
    // term after each is checked to lie in a region that is not niepewne.
    // Where a check fails, or a term lies within the margin of a level, or
    // the guess would no longer be within a term, the walk stands at that
    // term and goes on plateau by plateau. Each region goes to cel as a
    // plateau. Returns the terms taken; koniec where cel took fewer than a
    // region (the sum leaves its binade there).
    template <class Cel>
    u64 poziomami(Cel& cel, u64 ile, u64& plaskowyze, bool& koniec) {
        if constexpr (!std::is_same_v<R, u64>) {
            static_cast<void>(cel);
            static_cast<void>(ile);
            static_cast<void>(plaskowyze);
            static_cast<void>(koniec);
            return 0;
        } else {
            const u64 A = wz_.A, jednostka = P_.jednostka, L0 = L_;
            const double rb = 1 / (Wz::przyblizenie(dT_) - a3_), Ad = a3_ * rb;
            u64 przed = 0;      // terms taken, from here
            u64 j = 0;          // levels passed
            bool remis = false; // the region's kind
            u64 L = L0;         // where the term at przed stands, from level g0 + j
            while (true) {
                const u64 Z = j * jednostka + (remis ? remis_do_ : bez_do_) - L0;
                if (Z >> 62 != 0) {
                    break;
                }
                const double w = static_cast<double>(static_cast<std::int64_t>(Z)) * rb, e = Ad * w;
                if (e * e * e * w > 0x1p-5) {
                    break;
                }
                const u64 d = static_cast<u64>(static_cast<std::int64_t>(w * (1 - e + 2 * e * e))) + 1;
                if (d >= ile || d <= przed) {
                    break;
                }
                // W(d) > Z >= W(d - 1), exactly: all below 2^63, as W(d) lies
                // about Z.
                const u64 Wd = d * dT_ + d * ((d - 1) * A);
                const u64 Wp = Wd - (dT_ + 2 * A * (d - 1));
                if (!(Wd > Z && Wp <= Z) || Wd >> 62 != 0 || g_ + j >= dwa_do_53) {
                    break;
                }
                ++plaskowyze;
                const u64 wziete = cel.plaskowyz(g_ + j, remis, d - przed);
                if (wziete < d - przed) {
                    przed += wziete;
                    koniec = true;
                    return przed;
                }
                przed = d;
                // The next term, from level g0 + j: past the region's end.
                L = L0 + Wd - j * jednostka;
                if (L >= jednostka) {
                    L -= jednostka;
                    ++j;
                    if (L >= jednostka) {
                        break;  // past a whole level: not this way
                    }
                }
                if (L >= bez_od_ && L <= bez_do_) {
                    remis = false;
                } else if (L >= remis_od_ && L <= remis_do_) {
                    remis = true;
                } else {
                    break;  // within a margin: the extended term decides
                }
            }
            if (przed == 0) {
                return 0;
            }
            // The walk stands at the term after the last region taken.
            dT_ = dT_ + wz_.c() * przed;
            a_ += przed;
            if (L >= jednostka) {  // (only where the loop stopped past a whole level)
                j += L >> P_.K;
                L = modulo_potegi(L, P_.K);
            }
            g_ += j;
            L_ = L;
            if (static_cast<int>(std::bit_width(g_)) != bity_g_) {
                ustaw_eps();
            }
            if (g_ >= dwa_do_53) {
                koniec = true;
            }
            return przed;
        }
    }

private:
    // The margin and the classifier's bounds for the terms of the gain g:
    // all lie below the next level, (g + 1) 2^K - h - q, which has K +
    // bit_width(g) bits, or fewer for g = 0 (wielomian.h's eps_ponizej).
    void ustaw_eps() {
        bity_g_ = static_cast<int>(std::bit_width(g_));
        const R e = eps<R>(P_.K + bity_g_ - 63);
        const R dwa_q = P_.q + P_.q;
        // A region the margin leaves no room in is empty.
        remis_od_ = e;
        remis_do_ = dwa_q >= e ? dwa_q - e : R(0);
        if (dwa_q < e + e) {
            remis_od_ = R(1);
            remis_do_ = R(0);
        }
        bez_od_ = dwa_q + R(1) + e;
        bez_do_ = P_.jednostka - R(1) - e;
        if (!(e + e + dwa_q + R(2) <= P_.jednostka)) {
            bez_od_ = R(1);
            bez_do_ = R(0);
        }
    }

    const Progi<R>& P_;
    Wz wz_;
    double a3_;  // A, roughly
    u64 a_;
    u64 g_;
    R L_;
    R dT_;
    int bity_g_ = 0;
    R remis_od_, remis_do_, bez_od_, bez_do_;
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
    dodaj_krok(mapa, przyrost, remis);
    dodaj_bez_remisow(mapa, (d - 1) * g);
    sprawdz_zakres(mapa);
    return mapa.gotowa ? d : 0;
}

namespace {

// The walk from m's argument, at most n terms, into cel; P the thresholds in
// N bits, for the extended terms. Returns the terms taken.
template <class N, class Wz, class Cel>
u64 idz(Cel& cel, Marsz<Wz>& m, const Progi<N>& P, u64 n, const Ulamek& u, u64& plaskowyze) {
    const u64 poczatek = n;
    while (n > 0) {
        ++plaskowyze;
        const Polozenie p = m.polozenie();
        u64 d = 1;
        u64 wziete = 0;
        if (p == Polozenie::bez_remisu) {
            // Level after level at once, while the regions and the terms
            // after them allow.
            --plaskowyze;
            bool koniec = false;
            const u64 wziete = m.poziomami(cel, n, plaskowyze, koniec);
            n -= wziete;
            if (koniec) {
                break;
            }
            if (wziete > 0) {
                continue;
            }
            ++plaskowyze;
        }
        if (p != Polozenie::niepewne) {
            // The plateau: every argument whose T stays within zapas of here.
            const bool remis = p == Polozenie::remis;
            const auto koniec = m.do_granicy(m.zapas(p), n);
            d = koniec.d;
            wziete = cel.plaskowyz(m.g(), remis, d);
            if (wziete == d && d < n) {
                if (!m.naprzod(koniec)) {
                    return poczatek - (n - wziete);
                }
            }
        } else {
            // Within eps of a level: the extended term itself decides.
            N t, Lt;
            u64 przyrost_t = 0;
            if (!wyraz_w_jednostkach(m.a(), u, t) || !gdzie(t, P, przyrost_t, Lt)) {
                break;
            }
            wziete = cel.plaskowyz(przyrost_t, P.polozenie(Lt, N(0)) == Polozenie::remis, 1);
            if (wziete == 1 && n > 1 && !m.naprzod_o_jeden()) {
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

// dT at a: (6B + 2^F) 2^F.
template <class N>
N wzrost_za(const Wielomian& wielomian, const Ulamek& u, u64 a) {
    return (N(mnoz(wielomian.B(a), 6)) + (N(1) << u.F)) << u.F;
}

} // namespace

template <class N, class Cel>
u64 krocz(Cel& cel, const Progi<N>& P, u64 a, u64 n, const Wielomian& wielomian, const Ulamek& u, u64& plaskowyze) {
    if (n == 0) {
        return 0;
    }
    u64 g = 0;
    N L;
    if (!gdzie(wielomian.T<N>(a), P, g, L)) {
        return 0;
    }
    const N dT = wzrost_za<N>(wielomian, u, a);
    // In 64 bits where 2^K and every growth of a term up to the last one fit
    // 62: then a level's values and the growth over one fit 64.
    if (P.K <= 62 && wzrost_za<N>(wielomian, u, a + n - 1) < N(u64{1} << 62)) {
        const Progi<u64> P64(P.K);
        Marsz<Wzrost64> m(a, P64, g, mlodsze_slowo(L), mlodsze_slowo(dT), u.F);
        return idz(cel, m, P, n, u, plaskowyze);
    }
    Marsz<WzrostN<N>> m(a, P, g, L, dT, u.F);
    return idz(cel, m, P, n, u, plaskowyze);
}

template u64 krocz<U128, DoSumy>(DoSumy&, const Progi<U128>&, u64, u64, const Wielomian&, const Ulamek&, u64&);
template u64 krocz<U128, DoMapy>(DoMapy&, const Progi<U128>&, u64, u64, const Wielomian&, const Ulamek&, u64&);
template u64 krocz<U192, DoSumy>(DoSumy&, const Progi<U192>&, u64, u64, const Wielomian&, const Ulamek&, u64&);
