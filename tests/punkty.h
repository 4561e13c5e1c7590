#pragma once

// The counts at which the tests of long whole series need the partial sum of
// the plain steps from 1, which one reference pass records (wzorzec.cpp) and
// all test builds of a run share.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "petla_wzorcowa.h"
#include "szukaj.h"
#include "wyrazy.h"

namespace punkty {

// The reference pass goes this far.
inline constexpr u64 granica = 5'000'000'000;
// Counts on each side of a place where something changes.
inline constexpr u64 okno = 24;
// Terms summed up to the window: several blocks, threads.
inline constexpr u64 rozbieg = (u64{1} << 20) + 12345;

// The first count whose sum (the closed form, in extended) reaches 2^j.
inline u64 przejscie(int j) {
    return pierwszy(1, granica,
                    [j](u64 n) { return wzor_wzorcowy(static_cast<long double>(n)) >= std::ldexp(1.0L, j); });
}

// A place to look at closely, and where the sums for its window start.
struct Miejsce {
    u64 srodek;
    const char* co;
    u64 poczatek() const { return srodek > okno + rozbieg ? srodek - okno - rozbieg : 0; }
};

// Every count at which the sum passes a power of two from 2^40 on, and every
// count at which the form of the terms changes.
inline std::vector<Miejsce> miejsca() {
    std::vector<Miejsce> m;
    for (int j = 40; przejscie(j) + okno <= granica; ++j) {
        m.push_back({przejscie(j), "the sum passes a power of two"});
    }
    m.push_back({ostatni_caly + 1, "terms in quarters from here"});
    m.push_back({ostatni_dokladny + 1, "3a^2 rounds from here"});
    m.push_back({nastepna_forma(ostatni_caly + 1), "odd terms round to even quarters from here"});
    m.push_back({dwa_do_32, "a * a rounds from here"});
    m.push_back({nastepna_forma(dwa_do_32), "the x87 unit's terms change scale here"});
    return m;
}

// Random whole counts: from 1e8 to 2e9, and past that to the pass's end.
inline std::vector<u64> losowe() {
    std::vector<u64> w;
    std::mt19937_64 los(20261215);
    for (int i = 0; i < 6; ++i) {
        w.push_back(100'000'000 + los() % 1'900'000'001);
    }
    for (int i = 0; i < 6; ++i) {
        w.push_back(2'400'000'000 + los() % (granica - 2'400'000'000));
    }
    return w;
}

// All counts the pass records, in order.
inline std::vector<u64> wszystkie() {
    std::set<u64> p;
    for (const Miejsce& m : miejsca()) {
        p.insert(m.poczatek());
        for (u64 d = m.srodek - okno; d <= m.srodek + okno; ++d) {
            p.insert(d);
        }
    }
    for (u64 n : losowe()) {
        p.insert(n);
    }
    return {p.begin(), p.end()};
}

} // namespace punkty
