#include "dalej.h"

#include <algorithm>
#include <cmath>

#include "bloki.h"
#include "krok.h"
#include "plaskowyz.h"
#include "slowo_x87.h"
#include "trasa.h"
#include "jadra/wybor.h"

namespace {

// The progress of one stretch of the route, which reports in its own units
// (terms, or plateaus), as part of the whole: przed units before it, waga
// units each, at most budzet in all.
Postep postep_odcinka(const Postep& postep, const Odcinek& o, u64 przed, u64 wszystko) {
    if (!postep) {
        return {};
    }
    return [&postep, przed, waga = o.waga, budzet = o.budzet, wszystko](u64 zrobione, u64) {
        const u64 ile = zrobione > budzet / waga ? budzet : waga * zrobione;
        postep(przed + ile, wszystko);
    };
}

} // namespace

double dalej(double s, u64 a, u64 n, const Postep& postep, const Ulamek& u) {
    if (n == 0) {
        return s;
    }
    const PelneSlowoX87 slowo;
    // An infinite sum stays what it is, and so does a NaN after its first step.
    if (!std::isfinite(s)) {
        return krok(s, argument(a, u));
    }
    const Jadra* jadra = ::jadra();
    const Trasa t = trasa(s, a, n, u, jadra);
    u64 przed = 0;
    for (const Odcinek& o : t.odcinki) {
        const Postep p = postep_odcinka(postep, o, przed, t.budzet);
        switch (o.sposob) {
        case Sposob::kroki:
            s = petla(s, argument(o.a, u), o.n, p);
            break;
        case Sposob::bloki:
            s = blokami(s, o.a, o.n, u, *jadra, p);
            break;
        case Sposob::plaskowyze:
            s = plaskowyzami(s, o.a, o.n, u, p, o.budzet / o.waga);
            break;
        }
        przed += o.budzet;
    }
    if (postep) {
        postep(t.budzet, t.budzet);
    }
    return s;
}
