// Long whole series: the plan of binades and forms (plan.h), the maps of its
// blocks made on all cores (watki.h) by the chosen kernels (wybor.h), and the
// maps applied in order to the partial sum (binada.h).

#include "szybka.h"

#include <algorithm>
#include <cfloat>
#include <thread>
#include <vector>

#include "binada.h"
#include "krok.h"
#include "plan.h"
#include "plaskowyz.h"
#include "watki.h"
#include "wielomian.h"
#include "wybor.h"
#include "wyrazy.h"

namespace {

constexpr u64 kawalek = u64{1} << 16;      // terms mapped as one block
constexpr std::size_t okno = 1024;         // blocks mapped together, then applied
constexpr u64 prog_watkow = u64{1} << 20;  // shorter series stay on one thread
constexpr u64 bufor_x87 = odcinek * odcinkow_na_raz;  // terms from the x87 unit at a time
constexpr u64 poczatek_ulamkowych = 4096;  // fractional arguments below take the plain steps
constexpr double krokow_na_plaskowyz = 4;   // plain steps that cost as much as one plateau

// The map of n steps from a, all of the form fm, for the binade k.
Mapa mapuj(u64 a, u64 n, int k, const Forma& fm, const Jadra& jadra) {
    Mapa w;
    const Stale c = stale_formy(k, fm);
    if (c.j < 0) {
        w.wazna = false;
        return w;
    }
    // The largest gain is the last term's; one at 2^53 or more leaves the binade
    // at once, and below that the kernels' sums of gains cannot overflow.
    auto za_duzy = [&c](u64 v) { return ((v + c.gora) >> c.j) + c.premia >= dwa_do_53; };
    if (fm.postac != Postac::z_x87) {
        if (za_duzy(wartosc(a + n - 1, fm).v)) {
            w.wazna = false;
        } else {
            jadra.ciag(w, CiagFormy(a, n, fm, c));
        }
        return w;
    }
    // Runs of the exact polynomial where it fits, else the x87 unit's terms.
    u64 v[bufor_x87];
    while (n > 0 && w.wazna) {
        const CiagWielomianu z(a, n, k, fm);
        u64 ile = z.n;
        if (z.stan() == CiagWielomianu::Stan::za_duzy) {
            w.wazna = false;
        } else if (z.stan() == CiagWielomianu::Stan::gotowy) {
            jadra.ciag(w, z);
        } else {
            ile = std::min(n, bufor_x87);
            if (!wypelnij(v, a, ile, fm.f, fm.u) || za_duzy(v[ile - 1])) {
                w.wazna = false;
            } else {
                jadra.bufor(w, v, ile, c);
            }
        }
        a += ile;
        n -= ile;
    }
    return w;
}

// n steps from a, one piece at a time; a piece in which the sum changes
// binade, or that the integers cannot carry, takes the plain steps.
double drobno(double s, u64 a, u64 n, const Forma& fm, const Jadra& jadra) {
    while (n > 0) {
        const u64 ile = std::min(n, odcinek);
        const Binada b = rozloz(s, fm.u.F == 0);
        if (!b.ok || !zastosuj(mapuj(a, ile, b.k, fm, jadra), s, b)) {
            s = petla(s, argument(a, fm.u), ile, Postep{});
        }
        a += ile;
        n -= ile;
    }
    return s;
}

struct Blok {
    u64 a = 0;    // its first term
    u64 ile = 0;  // its terms
    int k = -1;   // the binade it is expected in; -1: it may cross an edge
    Forma forma;
    bool gotowy = false;  // mapa has been made for k
    Mapa mapa;
};

// The blocks of the plan, a window at a time.
class Bloki {
public:
    explicit Bloki(std::vector<Przedzial> plan) : plan_(std::move(plan)) {}

    // The next window of blocks; empty at the end.
    std::vector<Blok> nastepne() {
        std::vector<Blok> bloki;
        while (bloki.size() < okno && i_ < plan_.size()) {
            const Przedzial& p = plan_[i_];
            const u64 ile = std::min(kawalek, p.n - zrobione_);
            bloki.push_back({p.a + zrobione_, ile, p.k, p.forma, false, Mapa{}});
            zrobione_ += ile;
            if (zrobione_ == p.n) {
                ++i_;
                zrobione_ = 0;
            }
        }
        return bloki;
    }

private:
    std::vector<Przedzial> plan_;
    std::size_t i_ = 0;
    u64 zrobione_ = 0;
};

// The blocks: all of dalej but the plateaus.
double blokami(double s, u64 a, u64 n, const Postep& postep, const Ulamek& u) {
    if (n == 0) {
        return s;
    }
    const Jadra* jadra = ::jadra();
    // The forms of the terms assume the x87 format; the integers, arguments
    // whose sums of terms stay far below 2^64, and fractional ones that are
    // whole numbers of 2^-F below 2^62.
    const u64 granica = u.F == 0 ? u64{1} << 63 : u.F <= 61 ? u64{1} << (62 - u.F) : 0;
    const bool cale = u.F == 0;
    if (!cale && a < poczatek_ulamkowych && granica > poczatek_ulamkowych) {
        // The first fractional terms, from a sum that may be 0, go one by one.
        const u64 ile = std::min(n, poczatek_ulamkowych - a);
        s = petla(s, argument(a, u), ile, Postep{});
        Postep dalszy;  // the rest reports as part of the whole
        if (postep) {
            postep(ile, n);
            dalszy = [&](u64 zrobione, u64) { postep(ile + zrobione, n); };
        }
        return blokami(s, a + ile, n - ile, dalszy, u);
    }
    if (jadra == nullptr || a == 0 || a > granica || n > granica - a || !rozloz(s, cale).ok) {
        return petla(s, argument(a, u), n, postep);
    }
    const bool rownolegle_ = n >= prog_watkow && std::thread::hardware_concurrency() > 1;
    Bloki plan(planuj(s, a, n, u));
    // Progress counts terms: every form now costs about the same per term.
    auto raportuj = [&](u64 zrobione) {
        if (postep) {
            postep(std::min(n, zrobione), n);
        }
    };
    u64 przed = 0;  // terms of the windows before this one
    for (std::vector<Blok> bloki = plan.nastepne(); !bloki.empty(); bloki = plan.nastepne()) {
        // Maps every block that lies in one binade, on all cores; the calling
        // thread reports the work done.
        u64 zmapowane = 0;
        if (rownolegle_) {
            for (const Blok& b : bloki) {
                zmapowane += b.k >= 0 ? b.ile : 0;
            }
            rownolegle(
                bloki.size(),
                [&](std::size_t i) -> u64 {
                    Blok& b = bloki[i];
                    if (b.k < 0) {
                        return 0;
                    }
                    b.mapa = mapuj(b.a, b.ile, b.k, b.forma, *jadra);
                    b.gotowy = true;
                    return b.ile;
                },
                [&](u64 razem) { raportuj(przed + razem); });
        }
        // Applies the maps in order; a block whose map is missing, or was made
        // for another binade, is mapped now; where the sum passes a binade's
        // edge the block goes piece by piece.
        u64 reszta = 0;  // terms done here that the mapping did not count
        for (const Blok& blok : bloki) {
            const Binada b = rozloz(s, cale);
            bool gotowe = false;
            if (b.ok && blok.k >= 0) {
                const Mapa w = blok.gotowy && blok.k == b.k ? blok.mapa
                                                            : mapuj(blok.a, blok.ile, b.k, blok.forma, *jadra);
                gotowe = zastosuj(w, s, b);
            }
            if (!gotowe) {
                s = drobno(s, blok.a, blok.ile, blok.forma, *jadra);
            }
            if (!blok.gotowy) {
                reszta += blok.ile;
                raportuj(przed + zmapowane + reszta);
            }
        }
        przed += zmapowane + reszta;
    }
    if (postep) {
        postep(n, n);
    }
    return s;
}

} // namespace

double dalej(double s, u64 a, u64 n, const Postep& postep, const Ulamek& u) {
    if (n == 0) {
        return s;
    }
    // The fast forms of the terms, and the plateaus' bound on them, assume
    // the x87 format.
    if (LDBL_MANT_DIG != 64) {
        return petla(s, argument(a, u), n, postep);
    }
    // The plateaus need every a * 2^F + ph below 2^64 (F <= 62).
    if (u.F > 62 || a + (n - 1) > ((~u64{0} - u.ph) >> u.F)) {
        return blokami(s, a, n, postep, u);
    }
    // The blocks up to where the plateaus pay, the plateaus from there. One
    // plateau costs about as much as krokow_na_plaskowyz plain steps, a term
    // of the blocks about 1 / przyspieszenie of one. Past the blocks' own
    // limit (2^(62 - F), below the counts' own for a fraction of a double),
    // plain steps take the terms up to where the plateaus pay.
    const Jadra* j = jadra();
    const double przyspieszenie = j == nullptr ? 1.0 : j->przyspieszenie;
    const double wyrazow = krokow_na_plaskowyz * przyspieszenie;
    const u64 granica = u.F == 0 ? u64{1} << 63 : u64{1} << (62 - u.F);
    u64 p = przed_plaskowyzami(s, a, n, wyrazow, u);
    const u64 bloki = a > granica ? 0 : std::min(p, granica - a);
    if (bloki == n) {
        return blokami(s, a, n, postep, u);
    }
    if (bloki < p) {
        // Against plain steps the plateaus pay from fewer terms per level.
        p = std::max(bloki, przed_plaskowyzami(s, a, n, krokow_na_plaskowyz, u));
    }
    // Progress in terms of the blocks: a plain step weighs przyspieszenie of
    // them, a plateau wyrazow.
    const auto waga_kroku = static_cast<u64>(przyspieszenie + 0.5), waga_plaskowyzu = static_cast<u64>(wyrazow + 0.5);
    const u64 plaskowyze = static_cast<u64>(std::min(1e15, plaskowyzow(s, a, p, n, u))) + 1;
    const u64 do_plaskowyzow = bloki + waga_kroku * (p - bloki);
    const u64 wszystko = do_plaskowyzow + waga_plaskowyzu * plaskowyze;
    auto etap = [&](u64 przed, u64 waga) -> Postep {
        if (!postep) {
            return {};
        }
        return [&postep, przed, waga, wszystko](u64 zrobione, u64) {
            postep(std::min(wszystko, przed + waga * zrobione), wszystko);
        };
    };
    s = blokami(s, a, bloki, etap(0, 1), u);
    s = petla(s, argument(a + bloki, u), p - bloki, etap(bloki, waga_kroku));
    return plaskowyzami(s, a + p, n - p, u, etap(do_plaskowyzow, waga_plaskowyzu), plaskowyze);
}
