#pragma once

#include "ground/platform.h"
#include "step_model/binade.h"
#include "step_model/terms.h"

// A run of consecutive terms as a kernel takes it (kernels.h), whatever their
// form: lanes that a vector kernel follows, and the exact steps for pieces
// that the lanes cannot settle. Two kinds: the exact terms (ExactRun, below)
// and the polynomial that the extended terms lie near (blocks/polynomial_run.h).
//
// A lane takes the terms i, i + S, i + 2S, ... of the run (i < S, S even).
// It holds two sums: shifted right by j, plus base_gain, they bound the term's
// gain from above and from below. After each term both grow by their first
// difference, and that grows by second_difference(S). Where the two bounds
// agree for every term of a piece, that is the gain and the piece holds no
// tie; where they differ, the piece is settled group by group (one term a
// lane), and a group whose bounds differ takes its steps one by one: from the
// bounds themselves where they are exact (bounds_exact), else by
// step_by_step. base_gain is the part of every gain the run's terms share,
// added once a step. Why that is exact: docs/design.md, sections 2 and 4.
//
// The kernels' contract. Every kernel relies on it, and map_with (kernels.h)
// alone checks it, with within_contract below, before any kernel sees a run:
//   1. n >= 1 and 0 <= j <= 63: a shift of a 64-bit lane.
//   2. Every gain bounded from above, base_gain included, is below 2^53, so
//      that pieces_at_once pieces of piece gains add up below 2^63. A run
//      says its largest upper lane value (largest_upper): the terms of a
//      run do not fall (T grows with the argument, and so do the exact
//      terms), so it is the last term's, in the lane whose bound on its own
//      error is the widest.
//   3. Each lane's sums stay below 2^64 before the shift, over the whole run:
//      the promise of lane, as each kind of run makes it.
//   4. A vector kernel's lanes step by an even stride of 2 or more (a
//      polynomial run's bound on a lane's error counts steps of 2 at least):
//      vector_kernel.inc checks its own at compile time.
// A buffer of terms (the form extended) is checked alike, on its largest
// term: the kernels take any buffer, in any order (the blocks' buffers grow,
// but the contract does not rest on it), and one pass over a buffer costs
// little against its steps.

// One lane: upper >> j and lower >> j are the step's gains rounded up and
// down, less base_gain; difference is the sums' next growth.
struct Lane {
    u64 upper = 0;
    u64 lower = 0;
    u64 difference = 0;
};

class Run {
public:
    u64 n = 0;          // terms in the run
    int j = 0;          // the lanes' shift
    u64 base_gain = 0;  // added to every gain
    // Whether the lanes' bounds are the gains themselves, rounded up and
    // down, as for exact terms: then bounds that differ mean a tie, and the
    // step is known from them; else (a margin) the term must be taken.
    bool bounds_exact = false;

    virtual ~Run() = default;
    virtual Lane lane(u64 i, u64 S) const = 0;
    virtual u64 second_difference(u64 S) const = 0;
    // The largest upper lane value over the run, before the shift, for any
    // stride of 2 or more.
    virtual u64 largest_upper() const = 0;
    // Adds the steps of the terms from .. from + count - 1 of the run to map, one by one.
    virtual void step_by_step(Map& map, u64 from, u64 count) const = 0;
};

// Points 1 and 2 of the contract for a run, and for the n >= 1 terms v at
// the constants c.
bool within_contract(const Run& run);
bool within_contract(const u64* v, u64 n, const StepConstants& c);

// The exact terms at a .. a + n - 1 (the form exact: whole a up to
// last_whole_argument), at the constants c. Their bounds are exact, and
// every lane's sums stay below 2^64 (step_model/terms.h's last_whole_argument).
class ExactRun : public Run {
public:
    ExactRun(u64 a, u64 n, const StepConstants& c);
    Lane lane(u64 i, u64 S) const override;
    u64 second_difference(u64 S) const override;
    u64 largest_upper() const override;
    void step_by_step(Map& map, u64 from, u64 count) const override;

private:
    u64 a_;
    StepConstants c_;
};

// Terms mapped as one block (blocks/blocks.h), and so the most that one run
// holds. Time only (blocks/blocks.cpp).
inline constexpr u64 block_terms = u64{1} << 16;

// Steps in one piece of a vector kernel.
inline constexpr u64 piece = 64;
// Pieces whose gains a vector kernel gathers lane by lane before it adds them
// to the map: gains are below 2^53 (the contract), so the sum of 16 pieces
// of 64 stays below 2^63, within a lane's 64 bits with a bit to spare.
inline constexpr int pieces_at_once = 16;
static_assert((piece * pieces_at_once) << 53 <= u64{1} << 63);

// The plain integer steps of n terms, the i-th of them v(i), at the
// constants c: a piece at a time, each checked to keep the map in range.
template <class Value>
void steps_one_by_one(Map& map, u64 n, const StepConstants& c, Value v) {
    for (u64 from = 0; from < n && map.ready; from += piece) {
        const u64 end = n - from < piece ? n : from + piece;
        for (u64 i = from; i < end; ++i) {
            add_term(map, v(i), c);
        }
        check_range(map);
    }
}

// The plain integer steps of the n exact terms from a, and of the n terms
// given by v (the form extended).
void exact_scalar(Map& map, u64 a, u64 n, const StepConstants& c);
void buffer_scalar(Map& map, const u64* v, u64 n, const StepConstants& c);
