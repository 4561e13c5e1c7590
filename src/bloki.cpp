#include "bloki.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "binada.h"
#include "ciag_wielomianu.h"
#include "krok.h"
#include "plan.h"
#include "watki.h"
#include "wyrazy.h"

namespace {

constexpr u64 wyrazow_bloku = u64{1} << 16;             // terms mapped as one block
constexpr std::size_t blokow_okna = 1024;              // blocks mapped together, then applied
constexpr u64 prog_watkow = u64{1} << 20;              // shorter stretches stay on one thread
constexpr u64 wyrazow_bufora = kawalek * kawalkow_na_raz;  // extended terms taken at a time

// The map of n steps from a, all of the form fm, for the binade k.
Mapa mapa_bloku(u64 a, u64 n, int k, const Forma& fm, const Jadra& jadra) {
    Mapa w;
    const Stale c = stale_formy(k, fm);
    if (c.j < 0) {
        w.gotowa = false;
        return w;
    }
    if (fm.postac != Postac::rozszerzona) {
        mapuj(jadra, w, CiagFormy(a, n, fm, c));
        return w;
    }
    // Runs of the exact polynomial where it fits, else the extended terms.
    u64 v[wyrazow_bufora];
    while (n > 0 && w.gotowa) {
        const CiagWielomianu z(a, n, k, fm);
        u64 ile = z.n;
        if (z.gotowy()) {
            mapuj(jadra, w, z);
        } else {
            ile = std::min(n, wyrazow_bufora);
            if (!wypelnij(v, a, ile, fm.f, fm.u)) {
                w.gotowa = false;
            } else {
                mapuj(jadra, w, v, ile, c);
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
        const u64 ile = std::min(n, kawalek);
        const Binada b = rozloz_sume(s, fm.u.F == 0);
        if (!b.ok || !zastosuj(mapa_bloku(a, ile, b.k, fm, jadra), s, b)) {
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
class Okna {
public:
    explicit Okna(std::vector<Przedzial> plan) : plan_(std::move(plan)) {}

    // The next window of blocks; empty at the end.
    std::vector<Blok> nastepne() {
        std::vector<Blok> bloki;
        while (bloki.size() < blokow_okna && i_ < plan_.size()) {
            const Przedzial& p = plan_[i_];
            const u64 ile = std::min(wyrazow_bloku, p.n - zrobione_);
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

// Maps every block of the window that lies in one binade, on all cores; the
// calling thread reports the terms mapped so far.
void mapuj_okno(std::vector<Blok>& bloki, const Jadra& jadra, const std::function<void(u64)>& raport) {
    rownolegle(
        bloki.size(),
        [&](std::size_t i) -> u64 {
            Blok& b = bloki[i];
            if (b.k < 0) {
                return 0;
            }
            b.mapa = mapa_bloku(b.a, b.ile, b.k, b.forma, jadra);
            b.gotowy = true;
            return b.ile;
        },
        raport);
}

// Applies the maps of the window in order to s. A block whose map is missing,
// or was made for another binade, is mapped now; where the sum passes a
// binade's edge the block goes piece by piece. Reports the terms of each
// block that was not mapped before, as it is done.
double zastosuj_okno(double s, const std::vector<Blok>& bloki, const Jadra& jadra,
                     const std::function<void(u64)>& raport) {
    u64 zrobione = 0;
    for (const Blok& blok : bloki) {
        const Binada b = rozloz_sume(s, blok.forma.u.F == 0);
        bool gotowe = false;
        if (b.ok && blok.k >= 0) {
            const Mapa w = blok.gotowy && blok.k == b.k ? blok.mapa : mapa_bloku(blok.a, blok.ile, b.k, blok.forma, jadra);
            gotowe = zastosuj(w, s, b);
        }
        if (!gotowe) {
            s = drobno(s, blok.a, blok.ile, blok.forma, jadra);
        }
        if (!blok.gotowy) {
            zrobione += blok.ile;
            raport(zrobione);
        }
    }
    return s;
}

} // namespace

double blokami(double s, u64 a, u64 n, const Ulamek& u, const Jadra& jadra, const Postep& postep) {
    if (n == 0) {
        return s;
    }
    const u64 ostatni = ostatni_blokow(u);
    if (a == 0 || a > ostatni || n - 1 > ostatni - a || !rozloz_sume(s, u.F == 0).ok) {
        return petla(s, argument(a, u), n, postep);
    }
    auto raportuj = [&](u64 zrobione) {
        if (postep) {
            postep(std::min(n, zrobione), n);
        }
    };
    const bool na_wszystkich = n >= prog_watkow && rdzenie() > 1;
    Okna okna(planuj(s, a, n, u));
    u64 przed = 0;  // terms of the windows before this one
    for (std::vector<Blok> bloki = okna.nastepne(); !bloki.empty(); bloki = okna.nastepne()) {
        u64 zmapowane = 0;
        if (na_wszystkich) {
            mapuj_okno(bloki, jadra, [&](u64 razem) { raportuj(przed + razem); });
            for (const Blok& b : bloki) {
                zmapowane += b.gotowy ? b.ile : 0;
            }
        }
        u64 dorobione = 0;  // terms of the blocks mapped only as they were applied
        s = zastosuj_okno(s, bloki, jadra, [&](u64 zrobione) {
            dorobione = zrobione;
            raportuj(przed + zmapowane + dorobione);
        });
        przed += zmapowane + dorobione;
    }
    raportuj(n);
    return s;
}
