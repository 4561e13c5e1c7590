#include "marsz.h"

#include <algorithm>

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

// The exact T along the walk, in units 2^-2F: at the argument a (B = a 2^F +
// ph) it holds T and its growth to the next argument, dT = (6B + 2^F) 2^F.
// A quadratic is known exactly from these: T(a + d) = T + d dT + 3d(d - 1)
// 2^2F, and the growth there is dT + 6d 2^2F. So a guess costs one product,
// and a step from it to a neighbour one sum.
template <class N>
class Bieg {
public:
    Bieg(const Wielomian& wielomian, const Ulamek& u, u64 a)
        : wielomian_(wielomian), F2_(2 * u.F), a_(a), T_(wielomian.T<N>(a)),
          dT_((N(mnoz(wielomian.B(a), 6)) + (N(1) << u.F)) << u.F) {}

    u64 a() const { return a_; }
    const N& T() const { return T_; }

    // T at a + d, and the growth from there to the next.
    N T_za(u64 d) const { return T_ + dT_ * d + (N(mnoz(d, d - 1)) * 3 << F2_); }
    N dT_za(u64 d) const { return dT_ + (N(mnoz(d, 6)) << F2_); }

    // On by d terms; T there is T_tam.
    void naprzod(u64 d, const N& T_tam) {
        dT_ = dT_za(d);
        a_ += d;
        T_ = T_tam;
    }

    // How many terms from a on, at most ile (>= 1), have T at most V, given
    // T(a) <= V, and T at the first one past V where that is below ile (as
    // Wielomian::ile_nie_wiecej): the guess z (0: none) checked exactly and
    // moved by at most two terms, else the search.
    Pierwszy<N> do_granicy(const N& V, u64 ile, u64 z) const {
        if (ile == 1) {
            return {1, N{}};
        }
        const N nastepny = T_ + dT_;
        if (V < nastepny) {
            return {1, nastepny};  // the plateau is this one term
        }
        if (z != 0) {
            u64 g = std::clamp<u64>(z, 2, ile - 1);  // T(a + g) is the one past V?
            N t = T_za(g);
            if (V < t) {
                for (int i = 0; i < 3; ++i) {
                    const N przed = t - dT_za(g - 1);  // T(a + g - 1)
                    if (!(V < przed)) {
                        return {g, t};
                    }
                    --g;
                    t = przed;
                }
            } else {
                for (int i = 0; i < 3; ++i) {
                    if (g + 1 == ile) {
                        return {ile, N{}};
                    }
                    const N po = t + dT_za(g);  // T(a + g + 1)
                    ++g;
                    if (V < po) {
                        return {g, po};
                    }
                    t = po;
                }
            }
        }
        return wielomian_.ile_nie_wiecej<N>(a_, ile, V, T_);
    }

private:
    const Wielomian& wielomian_;
    int F2_;
    u64 a_;
    N T_;
    N dT_;
};

// Where the plateaus of one kind (ties, or none) ended, level after level:
// the ends lie about 2^K / dT apart, and that distance shrinks slowly, so the
// next end is guessed from the last three to within a term or so, where the
// terms are many to a level.
class Konce {
public:
    // The guess for the next end; 0: none yet.
    u64 zgadnij() const { return ile_ < 3 ? 0 : koniec_ + krok_ + (krok_ - krok_przed_); }

    void zapisz(u64 koniec) {
        krok_przed_ = krok_;
        krok_ = koniec - koniec_;
        koniec_ = koniec;
        ile_ += ile_ < 3;
    }

private:
    u64 koniec_ = 0;
    u64 krok_ = 0;
    u64 krok_przed_ = 0;
    int ile_ = 0;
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

// Where T stands against the levels, followed from term to term: its gain
// rounded up and L (binada.h), moved by T's growth rather than taken apart
// anew. False where the gain reaches 2^53.
template <class N>
bool dalej_o(const N& wzrost, const Progi<N>& P, u64& przyrost, N& L) {
    L = L + wzrost;
    if (L < P.jednostka) {
        return true;
    }
    if (L < P.jednostka + P.jednostka) {
        L = L - P.jednostka;
        ++przyrost;
    } else {
        const N poziomy = L >> P.K;
        if (!(poziomy < N(dwa_do_53 - przyrost))) {
            return false;
        }
        przyrost += mlodsze_slowo(poziomy);
        L = modulo_potegi(L, P.K);
    }
    return przyrost < dwa_do_53;
}

template <class N, class Cel>
u64 krocz(Cel& cel, const Progi<N>& P, u64 a, u64 n, const Wielomian& wielomian, const Ulamek& u, u64& plaskowyze) {
    const u64 poczatek = n;
    Bieg<N> bieg(wielomian, u, a);
    Konce konce[2];  // of the plateaus without ties, and with them
    u64 przyrost = 0;
    N L;
    if (!gdzie(bieg.T(), P, przyrost, L)) {
        return 0;
    }
    while (n > 0) {
        ++plaskowyze;
        const N z = bieg.T();
        // Every T of this gain lies below the next level, z - L + 2^K: the
        // margin eps of all of them.
        const N e = eps_ponizej(z + (P.jednostka - L));
        const Polozenie p = P.polozenie(L, e);
        u64 d = 1;
        u64 wziete = 0;
        if (p != Polozenie::niepewne) {
            // The plateau: every argument whose T stays within zapas of z.
            const bool remis = p == Polozenie::remis;
            Konce& k = konce[remis];
            const u64 zgadniety = k.zgadnij();
            const Pierwszy<N> koniec =
                bieg.do_granicy(z + P.zapas(L, e, p), n, zgadniety > bieg.a() ? zgadniety - bieg.a() : 0);
            d = koniec.d;
            wziete = cel.plaskowyz(przyrost, remis, d);
            if (wziete == d && d < n) {
                k.zapisz(bieg.a() + d);
                bieg.naprzod(d, koniec.T);
                if (!dalej_o(koniec.T - z, P, przyrost, L)) {
                    n -= wziete;
                    break;
                }
            }
        } else {
            // Within eps of a level: the extended term itself decides.
            N t, Lt;
            u64 przyrost_t = 0;
            if (!wyraz_w_jednostkach(bieg.a(), u, t) || !gdzie(t, P, przyrost_t, Lt)) {
                break;
            }
            wziete = cel.plaskowyz(przyrost_t, P.polozenie(Lt, N(0)) == Polozenie::remis, 1);
            if (wziete == 1 && n > 1) {
                bieg.naprzod(1, bieg.T_za(1));
                if (!gdzie(bieg.T(), P, przyrost, L)) {
                    n -= wziete;
                    break;
                }
            }
        }
        n -= wziete;
        if (wziete < d) {
            break;
        }
    }
    return poczatek - n;
}

template u64 krocz<U128, DoSumy>(DoSumy&, const Progi<U128>&, u64, u64, const Wielomian&, const Ulamek&, u64&);
template u64 krocz<U128, DoMapy>(DoMapy&, const Progi<U128>&, u64, u64, const Wielomian&, const Ulamek&, u64&);
template u64 krocz<U192, DoSumy>(DoSumy&, const Progi<U192>&, u64, u64, const Wielomian&, const Ulamek&, u64&);
