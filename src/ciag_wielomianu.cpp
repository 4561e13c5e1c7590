#include "ciag_wielomianu.h"

#include <algorithm>

#include "krok.h"

namespace {

// The lanes' values stay below 2^61 before the upper lane's E: their sums
// and E together stay below 2^63.
constexpr int szerokosc = 61;
// E at most this share of 2^J: then it flags hardly any piece beyond those
// with the ties themselves (2^-11 of the terms).
constexpr int zapas = 16;
// The longest run at once (the kernels' blocks are no longer).
constexpr u64 najdluzszy = u64{1} << 16;
// The values the lanes are made from, in units 2^-2F, lie below
// 2^(K+1) + 4 * 2^124: a term's part below 2^K with the thresholds' window
// (less than 2^K more), and T's growth over the run, below T itself, under
// 3 * 2^124 where b * 2^F < 2^62, plus a lane's stride. So 128 bits hold
// them up to 2^K = 2^126. (Where the x87 unit's terms have constants at all,
// K is at most 125 anyway.)
constexpr int K_najwiekszy = 126;
static_assert((u64{1} << (K_najwiekszy + 1 - 124)) + 4 < (u64{1} << (128 - 124)));
// The window's check below takes 2^(K-8).
constexpr int K_najmniejszy = 8;

// The bound E after i steps of a lane (see the top of ciag_wielomianu.h).
u64 blad(u64 i) {
    return 1 + i + i * (i - 1) / 2;
}

// The steps a lane with stride S takes over n terms from term i.
u64 krokow(u64 n, u64 i, u64 S) {
    return i >= n ? 0 : (n - i + S - 1) / S;
}

} // namespace

CiagWielomianu::CiagWielomianu(u64 a, u64 ile, int k, const Forma& fm) : a_(a), fm_(fm) {
    x87_ = stale_formy(k, fm);
    const int F = fm.u.F;
    K_ = k + 2 * F;
    // The x87 unit must be able to redo any piece; b0 >= 2 for the bound on
    // |t - T|; T below 2^128 (b * 2^F below 2^62); the lanes' values in 128
    // bits.
    if (fm.postac != Postac::z_x87 || x87_.j < 0 || a < 2 || F > 62 || ile < najkrotszy_ciag ||
        a + std::min(ile, najdluzszy) >= (u64{1} << (62 - F)) || K_ < K_najmniejszy || K_ > K_najwiekszy) {
        return;
    }
    const Wielomian wielomian(fm.u);
    B0_ = wielomian.B(a);
    // eps in units 2^-2F, from the x87 terms' last place 2^f.
    const int e = fm.f + 2 * F;
    if (e > K_ - 8) {
        return;  // the terms' own last place is too coarse for the thresholds
    }
    const Progi<U128> p(K_);
    const U128 q = std::max(p.q, U128(1));  // rounded up to a unit: only widens the window
    const U128 szerokosc_eps = eps<U128>(e);
    if (!(q + szerokosc_eps < potega<U128>(K_ - 8))) {
        return;  // a window this wide would flag most pieces
    }
    const U128 dolny = p.h - q - szerokosc_eps;  // G-: T + h - q - eps
    const U128 gorny = p.h + q + szerokosc_eps;  // G+: T + h + q + eps
    const U128 w_dol = wielomian.T<U128>(a) + dolny;
    // The gains stay below 2^52: the x87 unit's constants need k - f >= 12,
    // and every term of the form lies below 2^(64 + f). Should that change,
    // the run steps aside.
    const U128 Q = w_dol >> K_;
    if (Q.starsze() != 0 || Q.mlodsze() >= dwa_do_53) {
        return;
    }
    premia = Q.mlodsze();
    rho_dolny_ = reszta(w_dol, K_);
    rho_gorny_ = rho_dolny_ + (gorny - dolny);
    for (u64 dlugosc_ = std::min(ile, najdluzszy); dlugosc_ >= najkrotszy_ciag; dlugosc_ /= 2) {
        if (przygotuj(dlugosc_)) {
            return;
        }
    }
}

bool CiagWielomianu::przygotuj(u64 ile) {
    // The widest lane value, at the last term, and the largest gain.
    const U128 najwiekszy = rho_gorny_ + przyrost(ile - 1);
    if (U128(dwa_do_53 - 1 - premia) < (najwiekszy >> K_)) {
        return true;  // (cannot happen, as above): no run
    }
    // A shift is at most 63: where the values stay far below 2^K (the gain
    // barely grows), more low bits go than their width needs.
    const int sh = std::max({0, bity(najwiekszy) - szerokosc, K_ - 63});
    const int J = K_ - sh;
    // The lanes of the vector kernels step by 2 at least.
    const u64 E = sh == 0 ? 0 : blad(krokow(ile, 0, 2));
    if (sh > 0 && (J < zapas + 1 || (E >> (J - zapas)) != 0)) {
        return false;
    }
    n = ile;
    sh_ = sh;
    j = J;
    return true;
}

Pas CiagWielomianu::pas(u64 i, u64 S) const {
    const U128 r = przyrost(i);
    const u64 E = sh_ == 0 ? 0 : blad(krokow(n, i, S));
    Pas p;
    p.dolny = ((rho_dolny_ + r) >> sh_).mlodsze();
    p.gorny = ((rho_gorny_ + r) >> sh_).mlodsze() + E;
    p.roznica = ((przyrost(i + S) - r) >> sh_).mlodsze();
    return p;
}

u64 CiagWielomianu::druga_roznica(u64 S) const {
    return ((U128(6 * S * S) << (2 * fm_.u.F)) >> sh_).mlodsze();
}

void CiagWielomianu::po_kolei(Mapa& w, u64 od, u64 ile) const {
    u64 v[odcinek];
    while (ile > 0 && w.gotowa) {
        const u64 ten = std::min(ile, odcinek);
        if (!wypelnij(v, a_ + od, ten, fm_.f, fm_.u)) {
            w.gotowa = false;
            return;
        }
        bufor_skalarnie(w, v, ten, x87_);
        od += ten;
        ile -= ten;
    }
}
