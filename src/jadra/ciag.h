#pragma once

#include <cstdint>

#include "binada.h"
#include "wyrazy.h"

// A run of consecutive terms as a kernel takes it (jadra.h), whatever their
// form: lanes that a vector kernel follows, and the exact steps for pieces
// that the lanes cannot settle.
//
// A lane takes the terms i, i + S, i + 2S, ... of the run (i < S, S even).
// It holds two sums: shifted right by j, plus premia, they bound the term's
// gain (binada.h) from above and from below. After each term both grow by
// their first difference, and that grows by druga_roznica(S). Where the two
// bounds agree for every term of a piece, that is the gain and the piece
// holds no tie; where they differ, the piece takes the exact steps.
class Ciag {
public:
    u64 n = 0;       // terms in the run
    int j = 0;       // the lanes' shift
    u64 premia = 0;  // added to every gain

    virtual ~Ciag() = default;
    virtual Pas pas(u64 i, u64 S) const = 0;
    virtual u64 druga_roznica(u64 S) const = 0;
    // Adds the steps of the terms od .. od + ile - 1 of the run to w, one by one.
    virtual void po_kolei(Mapa& w, u64 od, u64 ile) const = 0;
};

// The terms at a .. a + n - 1 of the forms dokladna and cwiartki (one form for
// all of them), at the constants c; their bounds are exact.
class CiagFormy : public Ciag {
public:
    CiagFormy(u64 a, u64 n, const Forma& fm, const Stale& c);
    Pas pas(u64 i, u64 S) const override;
    u64 druga_roznica(u64 S) const override;
    void po_kolei(Mapa& w, u64 od, u64 ile) const override;

private:
    u64 a_;
    Forma fm_;
    Stale c_;
};

// The plain integer steps: the terms at a .. a + n - 1 of the forms dokladna
// and cwiartki, and the n terms given by v (the form z_x87: r = 0).
void ciag_skalarnie(Mapa& w, u64 a, u64 n, const Forma& fm, const Stale& c);
void bufor_skalarnie(Mapa& w, const u64* v, u64 n, const Stale& c);

// Steps in one piece of a vector kernel.
inline constexpr u64 odcinek = 64;
// Pieces whose gains a vector kernel gathers lane by lane before it adds them
// to the map: gains are below 2^53, so 16 pieces of 64 stay far from overflow.
inline constexpr int odcinkow_na_raz = 16;
