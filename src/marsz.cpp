#include "marsz.h"

#include <algorithm>

#include "wyrazy.h"

namespace {

// How many of w steps that each add g keep m (below 2^53) below 2^53.
u64 ile_sie_miesci(u64 m, u64 g, u64 w) {
    return g == 0 ? w : std::min(w, (dwa_do_53 - 1 - m) / g);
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
    if (g != 0 && d - 1 > (dwa_do_53 - 1) / g) {
        mapa.gotowa = false;
        return 0;
    }
    dodaj_krok(mapa, przyrost, remis);
    dodaj_bez_remisow(mapa, (d - 1) * g);
    sprawdz_zakres(mapa);
    return mapa.gotowa ? d : 0;
}

template <class N, class Cel>
u64 krocz(Cel& cel, const Progi<N>& P, u64 a, u64 n, const Wielomian& wielomian, const Ulamek& u, u64& plaskowyze) {
    const u64 poczatek = n;
    N z = wielomian.T<N>(a);  // T(a)
    while (n > 0) {
        ++plaskowyze;
        u64 przyrost = 0;
        N L;
        if (!gdzie(z, P, przyrost, L)) {
            break;
        }
        // Every T of this gain lies below the next level, z - L + 2^K: the
        // margin eps of all of them.
        const N e = eps_ponizej(z + (P.jednostka - L));
        const Polozenie p = P.polozenie(L, e);
        u64 d = 1;
        u64 wziete = 0;
        if (p != Polozenie::niepewne) {
            // The plateau: every argument whose T stays within zapas of z.
            const Pierwszy<N> koniec = wielomian.ile_nie_wiecej<N>(a, n, z + P.zapas(L, e, p), z);
            d = koniec.d;
            z = koniec.T;
            wziete = cel.plaskowyz(przyrost, p == Polozenie::remis, d);
        } else {
            // Within eps of a level: the extended term itself decides.
            N t, Lt;
            u64 przyrost_t = 0;
            if (!wyraz_w_jednostkach(a, u, t) || !gdzie(t, P, przyrost_t, Lt)) {
                break;
            }
            wziete = cel.plaskowyz(przyrost_t, P.polozenie(Lt, N(0)) == Polozenie::remis, 1);
            if (wziete == 1 && n > 1) {
                z = wielomian.T<N>(a + 1);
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

template u64 krocz<U128, DoSumy>(DoSumy&, const Progi<U128>&, u64, u64, const Wielomian&, const Ulamek&, u64&);
template u64 krocz<U128, DoMapy>(DoMapy&, const Progi<U128>&, u64, u64, const Wielomian&, const Ulamek&, u64&);
template u64 krocz<U192, DoSumy>(DoSumy&, const Progi<U192>&, u64, u64, const Wielomian&, const Ulamek&, u64&);
