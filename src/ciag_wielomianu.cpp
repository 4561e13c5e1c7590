#include "ciag_wielomianu.h"

#include <algorithm>

#include "krok.h"

namespace {

// The lanes' values stay below 2^61 before the upper lane's E: their sums
// and E together stay below 2^63.
constexpr int bity_pasa = 61;
// E at most this share of 2^J: then it flags hardly any piece beyond those
// with the ties themselves (2^-11 of the terms).
constexpr int udzial_bledu = 16;
// The longest run at once (the kernels' blocks are no longer).
constexpr u64 najdluzszy = u64{1} << 16;
// The values the lanes are made from, in units 2^-2F, lie below
// 2^(K+1) + 4 * 2^124: a term's part below 2^K with the thresholds' window
// (less than 2^K more), and T's growth over the run, below T itself, under
// 3 * 2^124 where b * 2^F < 2^62, plus a lane's stride. So 128 bits hold
// them up to 2^K = 2^126. (Where the extended terms have constants at all,
// K is at most 125 anyway.)
constexpr int K_najwiekszy = 126;
static_assert((u64{1} << (K_najwiekszy + 1 - 124)) + 4 < (u64{1} << (128 - 124)));
// The window q + eps must lie below 2^(K - 8): wider, it would flag most
// pieces (and from K = 8 on the check itself has a whole 2^(K - 8)).
constexpr int okno_bitow = 8;

// The bound E after i steps of a lane (see the top of ciag_wielomianu.h).
u64 blad(u64 i) {
    return 1 + i + i * (i - 1) / 2;
}

// The steps a lane with stride S takes over n terms from term i.
u64 krokow(u64 n, u64 i, u64 S) {
    return i >= n ? 0 : (n - i + S - 1) / S;
}

} // namespace

CiagWielomianu::CiagWielomianu(u64 a, u64 ile, int k, const Forma& fm)
    : a_(a), fm_(fm), stale_(stale_formy(k, fm)), K_(K_binady(k, fm.u.F)) {
    if (!mozliwy(a, ile)) {
        return;
    }
    B0_ = Wielomian(fm.u).B(a);
    if (!progi()) {
        return;
    }
    for (u64 dlugosc = std::min(ile, najdluzszy); dlugosc >= najkrotszy_ciag; dlugosc /= 2) {
        if (przygotuj(dlugosc)) {
            return;
        }
    }
}

bool CiagWielomianu::mozliwy(u64 a, u64 ile) const {
    const int F = fm_.u.F;
    // The extended terms must be able to redo any piece (constants for
    // them); b0 >= 2 for the bound on |t - T|; T below 2^128 (b * 2^F below
    // 2^62); the lanes' values in 128 bits; and runs worth starting.
    return fm_.postac == Postac::rozszerzona && stale_.j >= 0 && a >= 2 && F <= 62 && ile >= najkrotszy_ciag &&
           a + std::min(ile, najdluzszy) < (u64{1} << (62 - F)) && K_ >= okno_bitow && K_ <= K_najwiekszy;
}

bool CiagWielomianu::progi() {
    // The extended terms' last place 2^f, in units 2^-2F: it must be fine
    // against the thresholds; eps from it.
    const int miejsce = fm_.f + 2 * fm_.u.F;
    if (miejsce > K_ - okno_bitow) {
        return false;
    }
    const Progi<U128> p(K_);
    const U128 e = eps<U128>(miejsce);
    if (!(p.q + e < potega<U128>(K_ - okno_bitow))) {
        return false;  // a window this wide would flag most pieces
    }
    const U128 dolna = Wielomian(fm_.u).T<U128>(a_) + p.w_dol(e);
    // The gains stay below 2^52: the extended terms' constants need
    // k - f >= 12, and every term of the form lies below 2^(64 + f). The
    // kernels' contract (ciag.h) checks it again.
    const U128 Q = dolna >> K_;
    if (Q.starsze() != 0 || Q.mlodsze() >= dwa_do_53) {
        return false;
    }
    premia = Q.mlodsze();
    rho_dolny_ = modulo_potegi(dolna, K_);
    rho_gorny_ = rho_dolny_ + (p.w_gore(e) - p.w_dol(e));
    return true;
}

bool CiagWielomianu::przygotuj(u64 ile) {
    // The widest lane value, at the last term.
    const U128 najwiekszy = rho_gorny_ + wzrost(ile - 1);
    // A shift is at most 63: where the values stay far below 2^K (the gain
    // barely grows), more low bits go than their width needs.
    const int sh = std::max({0, bity(najwiekszy) - bity_pasa, K_ - 63});
    const int J = K_ - sh;
    // The lanes of the vector kernels step by 2 at least.
    const u64 E = sh == 0 ? 0 : blad(krokow(ile, 0, 2));
    if (sh > 0 && (J < udzial_bledu + 1 || (E >> (J - udzial_bledu)) != 0)) {
        return false;
    }
    n = ile;
    sh_ = sh;
    j = J;
    return true;
}

Pas CiagWielomianu::pas(u64 i, u64 S) const {
    const U128 r = wzrost(i);
    const u64 E = sh_ == 0 ? 0 : blad(krokow(n, i, S));
    Pas p;
    p.dolny = ((rho_dolny_ + r) >> sh_).mlodsze();
    p.gorny = ((rho_gorny_ + r) >> sh_).mlodsze() + E;
    p.roznica = ((wzrost(i + S) - r) >> sh_).mlodsze();
    return p;
}

u64 CiagWielomianu::najwiekszy_gorny() const {
    // The last term's upper value, with the widest lane's E: that of the lane
    // from term 0 at the stride of 2, which takes the most steps.
    return ((rho_gorny_ + wzrost(n - 1)) >> sh_).mlodsze() + (sh_ == 0 ? 0 : blad(krokow(n, 0, 2)));
}

u64 CiagWielomianu::druga_roznica(u64 S) const {
    return ((U128(6 * S * S) << (2 * fm_.u.F)) >> sh_).mlodsze();
}

void CiagWielomianu::po_kolei(Mapa& w, u64 od, u64 ile) const {
    u64 v[kawalek];
    while (ile > 0 && w.gotowa) {
        const u64 ten = std::min(ile, kawalek);
        if (!wypelnij(v, a_ + od, ten, fm_.f, fm_.u)) {
            w.gotowa = false;
            return;
        }
        bufor_skalarnie(w, v, ten, stale_);
        od += ten;
        ile -= ten;
    }
}
