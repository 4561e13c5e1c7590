#include "ciag_wielomianu.h"

#include <algorithm>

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

// The bound E after i steps of a lane (see the top of wielomian.h).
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
    B0_ = (a << F) + fm.u.ph;
    // eps = 3 * 2^f in units 2^-2F, rounded up; more than 2.25 * 2^f also where
    // that is below one unit.
    const int e = fm.f + 2 * F;
    if (e > K_ - 8) {
        return;  // the terms' own last place is too coarse for the thresholds
    }
    const U128 eps = e >= 0 ? razy(potega(e), 3) : u128(e == -1 ? 2 : 1);
    // q rounded up to a unit: only widens the thresholds' window.
    const U128 h = potega(K_ - 1), q = potega(std::max(0, K_ - 12));
    if (!mniejsze(dodaj(q, eps), potega(K_ - 8))) {
        return;  // a window this wide would flag most pieces
    }
    const U128 c_dol = odejmij(odejmij(h, q), eps);       // 2^k - h - q - eps
    const U128 c_gora = dodaj(dodaj(h, q), eps);          // 2^k - h + q + eps
    const U128 t0 = odejmij(razy(mnoz(B0_, B0_), 3), w_lewo(mnoz(B0_, 2), F));
    const U128 w_dol = dodaj(t0, c_dol);
    const U128 Q = w_prawo(w_dol, K_);
    if (Q.hi != 0 || Q.lo >= dwa_do_53) {
        stan_ = Stan::za_duzy;
        return;
    }
    premia = Q.lo;
    rho_dol_ = dolne(w_dol, K_);
    rho_gora_ = dodaj(rho_dol_, odejmij(c_gora, c_dol));
    for (u64 dlugosc_ = std::min(ile, najdluzszy); dlugosc_ >= najkrotszy_ciag; dlugosc_ /= 2) {
        if (przygotuj(dlugosc_)) {
            return;
        }
    }
}

bool CiagWielomianu::przygotuj(u64 ile) {
    // The widest lane value, at the last term, and the largest gain.
    const U128 najwiekszy = dodaj(rho_gora_, roznica(ile - 1));
    if (mniejsze(u128(dwa_do_53 - 1 - premia), w_prawo(najwiekszy, K_))) {
        stan_ = Stan::za_duzy;
        return true;
    }
    // A shift is at most 63: where the values stay far below 2^K (the gain
    // barely grows), more low bits go than their width needs.
    const int sh = std::max({0, dlugosc(najwiekszy) - szerokosc, K_ - 63});
    const int J = K_ - sh;
    // The lanes of the vector kernels step by 2 at least.
    const u64 E = sh == 0 ? 0 : blad(krokow(ile, 0, 2));
    if (sh > 0 && (J < zapas + 1 || (E >> (J - zapas)) != 0)) {
        return false;
    }
    n = ile;
    sh_ = sh;
    j = J;
    stan_ = Stan::gotowy;
    return true;
}

U128 CiagWielomianu::roznica(u64 d) const {
    // 6 B0 d 2^F + (3d^2 - 2d) 2^2F: d < 2^16, B0 < 2^62.
    const int F = fm_.u.F;
    const U128 liniowa = w_lewo(razy(mnoz(B0_, d), 6), F);
    const U128 kwadratowa = w_lewo(u128(3 * d * d - 2 * d), 2 * F);
    return dodaj(liniowa, kwadratowa);
}

Pas CiagWielomianu::pas(u64 i, u64 S) const {
    const U128 r = roznica(i);
    const u64 E = sh_ == 0 ? 0 : blad(krokow(n, i, S));
    Pas p;
    p.dol = w_prawo(dodaj(rho_dol_, r), sh_).lo;
    p.gora = w_prawo(dodaj(rho_gora_, r), sh_).lo + E;
    p.krok = w_prawo(odejmij(roznica(i + S), r), sh_).lo;
    return p;
}

u64 CiagWielomianu::druga_roznica(u64 S) const {
    return w_prawo(w_lewo(u128(6 * S * S), 2 * fm_.u.F), sh_).lo;
}

void CiagWielomianu::kroki(Mapa& w, u64 od, u64 ile) const {
    u64 v[odcinek];
    while (ile > 0 && w.wazna) {
        const u64 ten = std::min(ile, odcinek);
        if (!wypelnij(v, a_ + od, ten, fm_.f, fm_.u)) {
            w.wazna = false;
            return;
        }
        bufor_skalarnie(w, v, ten, x87_);
        od += ten;
        ile -= ten;
    }
}
