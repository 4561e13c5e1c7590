#include "marsz.h"

#include <algorithm>

#include "wyrazy.h"

namespace {

// How many of w steps that each add g keep m below 2^53.
u64 ile_sie_miesci(u64 m, u64 g, u64 w) {
    u64 iloczyn = 0;
    if (g == 0 || (!__builtin_mul_overflow(w, g, &iloczyn) && iloczyn < dwa_do_53 - m)) {
        return w;
    }
    return std::min(w, (dwa_do_53 - 1 - m) / g);
}

// Where a term x (in units 2^-2F) stands against the thresholds P: its gain
// rounded up, floor((x + h + q) / 2^K), and L = (x + h + q) mod 2^K. False
// where the gain reaches 2^53: that term alone takes the sum out of its
// binade.
template <class N>
bool poloz(N x, const Progi<N>& P, u64& przyrost, N& L) {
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
    if (!remis) {
        const u64 w = ile_sie_miesci(m_, przyrost, d);
        m_ += w * przyrost;
        return w;
    }
    // The first tie makes m even, each further one adds przyrost & ~1.
    const u64 m = (m_ + przyrost) & ~u64{1};
    if (m >= dwa_do_53) {
        return 0;
    }
    const u64 dalsze = ile_sie_miesci(m, przyrost & ~u64{1}, d - 1);
    m_ = m + dalsze * (przyrost & ~u64{1});
    return 1 + dalsze;
}

u64 DoMapy::plaskowyz(u64 przyrost, bool remis, u64 d) {
    u64 razem = 0;
    if (__builtin_mul_overflow(remis ? d - 1 : d, remis ? przyrost & ~u64{1} : przyrost, &razem) ||
        razem >= dwa_do_53) {
        mapa.gotowa = false;
        return 0;
    }
    if (remis) {
        dodaj_krok(mapa, przyrost, true);  // then m is even
    }
    dodaj_bez_remisow(mapa, razem);
    sprawdz_zakres(mapa);
    return mapa.gotowa ? d : 0;
}

template <class N, class Cel>
u64 krocz(Cel& cel, const Progi<N>& P, u64 a, u64 n, const Wielomian& wielomian, const Ulamek& u, u64& plaskowyze) {
    const u64 poczatek = n;
    const N dwa_q = P.q + P.q;
    N z = wielomian.T<N>(a);  // T(a)
    while (n > 0) {
        ++plaskowyze;
        u64 przyrost = 0;
        N L;
        if (!poloz(z, P, przyrost, L)) {
            break;
        }
        const N poziom = z - L;  // the level below z, where L would be 0
        // Every T of this gain lies below the next level; eps for all of them.
        const N e = eps_ponizej(poziom + P.jednostka);
        u64 d = 1;
        u64 wziete = 0;
        if (L >= e && L + e <= dwa_q) {
            // eps <= L <= 2q - eps: ties, up to the last T at most 2q - eps
            d = wielomian.ile_nie_wiecej<N>(a, n, poziom + dwa_q - e, z, z);
            wziete = cel.plaskowyz(przyrost, true, d);
        } else if (L >= dwa_q + e && L + e <= P.jednostka) {
            // 2q + eps <= L <= 2^K - eps: no tie, up to the last T at most 2^K - eps
            d = wielomian.ile_nie_wiecej<N>(a, n, poziom + P.jednostka - e, z, z);
            wziete = cel.plaskowyz(przyrost, false, d);
        } else {
            // Within eps of a level: the x87 unit's own term decides.
            N t, Lt;
            u64 przyrost_t = 0;
            if (!wyraz_x87_w_jednostkach(a, u, t) || !poloz(t, P, przyrost_t, Lt)) {
                break;
            }
            wziete = cel.plaskowyz(przyrost_t, Lt <= dwa_q, 1);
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
