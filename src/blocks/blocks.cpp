#include "blocks/blocks.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "blocks/plan.h"
#include "blocks/polynomial_run.h"
#include "extended/steps.h"
#include "ground/parallel.h"
#include "step_model/binade.h"
#include "step_model/terms.h"

namespace {

// Time only, each of them, and block_terms (blocks/run.h): chosen so that the
// work is coarse enough for the threads (a block of 2^16 terms takes some
// microseconds, a window some milliseconds) and fine enough that a block
// mapped for the wrong binade, and the stretch before the threads pay, cost
// little; none decides a bit.
constexpr std::size_t window_blocks = 1024;           // blocks mapped together, then applied
constexpr u64 parallel_threshold = u64{1} << 20;      // shorter stretches stay on one thread
constexpr u64 buffer_terms = piece * pieces_at_once;  // extended terms taken at a time: a kernel's gathering

// The calling thread's buffer of extended terms, made on its first use. On
// the stack its 8 KiB would take half the least stack a thread may have
// (16 KiB), on every path through block_map (a frame is set up on entry); as
// a thread_local array, as much of every thread's stack, where the C library
// keeps a thread's own storage.
u64* terms_buffer() {
    thread_local std::unique_ptr<u64[]> buffer;
    if (!buffer) {
        buffer = std::make_unique_for_overwrite<u64[]>(buffer_terms);
    }
    return buffer.get();
}

// The map of n steps from a, all of the form form, for the binade k.
Map block_map(u64 a, u64 n, int k, const Form& form, const Kernels& kernels) {
    Map map;
    const std::optional<StepConstants> c = form_constants(k, form);
    if (!c) {
        map.ready = false;
        return map;
    }
    if (form.shape == Shape::exact) {
        map_with(kernels, map, ExactRun(a, n, *c));
        return map;
    }
    // Runs of the exact polynomial where it fits, else the extended terms.
    while (n > 0 && map.ready) {
        const PolynomialRun run(a, n, k, form);
        u64 count = run.n;
        if (run.ready()) {
            map_with(kernels, map, run);
        } else {
            count = std::min(n, buffer_terms);
            u64* const v = terms_buffer();
            if (!fill_terms(v, a, count, form.f, form.u)) {
                map.ready = false;
            } else {
                map_with(kernels, map, v, count, *c);
            }
        }
        a += count;
        n -= count;
    }
    return map;
}

// n steps from a, one piece at a time; a piece in which the sum changes
// binade, or that the integers cannot carry, takes the plain steps.
double piece_by_piece(double s, u64 a, u64 n, const Form& form, const Kernels& kernels) {
    while (n > 0) {
        const u64 count = std::min(n, piece);
        const Binade binade = split_sum(s, form.u);
        if (!binade.ok || !apply_map(block_map(a, count, binade.k, form, kernels), s, binade)) {
            s = plain_loop(s, argument(a, form.u), count, Progress{});
        }
        a += count;
        n -= count;
    }
    return s;
}

struct Block {
    u64 a = 0;             // its first term
    u64 count = 0;         // its terms
    std::optional<int> k;  // the binade it is expected in; none: it may cross an edge
    Form form;
    bool ready = false;  // map has been made for k
    Map map;
};

// The blocks of the plan, a window at a time.
class BlockWindows {
public:
    explicit BlockWindows(std::vector<Interval> plan) : plan_(std::move(plan)) {}

    // The next window of blocks; empty at the end.
    std::vector<Block> next() {
        std::vector<Block> blocks;
        while (blocks.size() < window_blocks && i_ < plan_.size()) {
            const Interval& interval = plan_[i_];
            const u64 count = std::min(block_terms, interval.n - done_);
            blocks.push_back({interval.a + done_, count, interval.k, interval.form, false, Map{}});
            done_ += count;
            if (done_ == interval.n) {
                ++i_;
                done_ = 0;
            }
        }
        return blocks;
    }

private:
    std::vector<Interval> plan_;
    std::size_t i_ = 0;
    u64 done_ = 0;
};

// Maps every block of the window that lies in one binade, on all cores; the
// calling thread reports the terms mapped so far.
void map_window(std::vector<Block>& blocks, const Kernels& kernels, const std::function<void(u64)>& report) {
    run_parallel(
        blocks.size(),
        [&](std::size_t i) -> u64 {
            Block& block = blocks[i];
            if (!block.k) {
                return 0;
            }
            block.map = block_map(block.a, block.count, *block.k, block.form, kernels);
            block.ready = true;
            return block.count;
        },
        report);
}

// Applies the maps of the window in order to s. A block whose map is missing,
// or was made for another binade, is mapped now; where the sum passes a
// binade's edge the block goes piece by piece. Reports the terms of each
// block that was not mapped before, as it is done.
double apply_window(double s, const std::vector<Block>& blocks, const Kernels& kernels,
                    const std::function<void(u64)>& report) {
    u64 done = 0;
    for (const Block& block : blocks) {
        const Binade binade = split_sum(s, block.form.u);
        bool applied = false;
        if (binade.ok && block.k) {
            // The plan's margin is many times the rounded sums' drift from the
            // exact ones (plan.cpp), so a plan never puts a block in another
            // binade than the sum's; were it to, the block is mapped anew, as
            // one not mapped before (a plan with a negative margin, as a test
            // forces it, drives this: SumFromBlocks.PlanAgainstTheSumsStillExact).
            const Map map = block.ready && *block.k == binade.k
                                ? block.map
                                : block_map(block.a, block.count, binade.k, block.form, kernels);
            applied = apply_map(map, s, binade);
        }
        if (!applied) {
            s = piece_by_piece(s, block.a, block.count, block.form, kernels);
        }
        if (!block.ready) {
            done += block.count;
            report(done);
        }
    }
    return s;
}

}  // namespace

double sum_by_blocks(double s, u64 a, u64 n, const Fraction& u, const Kernels& kernels, const Progress& progress) {
    if (n == 0) {
        return s;
    }
    const u64 last = last_block_argument(u);
    if (!arguments_within(a, n, last)) {
        return plain_loop(s, argument(a, u), n, progress);
    }
    // A sum the integer steps cannot take apart (0 before fractional terms, a
    // subnormal, a negative sum) takes plain steps until it can be, then the
    // blocks the rest. (Not finite: every step keeps it so.)
    u64 before_blocks = 0;
    while (before_blocks < n && !split_sum(s, u).ok) {
        if (!std::isfinite(s)) {
            return steps_from_not_finite(s, argument(a + before_blocks, u));
        }
        s = step(s, argument(a + before_blocks, u));
        ++before_blocks;
    }
    if (before_blocks > 0) {
        if (before_blocks == n) {
            return s;
        }
        return sum_by_blocks(s, a + before_blocks, n - before_blocks, u, kernels, progress);
    }
    auto report_done = [&](u64 done) {
        if (progress) {
            progress(std::min(n, done), n);
        }
    };
    const bool on_all_cores = n >= parallel_threshold && cores() > 1;
    BlockWindows windows(plan_intervals(s, a, n, u));
    u64 before = 0;  // terms of the windows before this one
    for (std::vector<Block> blocks = windows.next(); !blocks.empty(); blocks = windows.next()) {
        u64 mapped = 0;
        if (on_all_cores) {
            map_window(blocks, kernels, [&](u64 total_done) { report_done(before + total_done); });
            for (const Block& block : blocks) {
                mapped += block.ready ? block.count : 0;
            }
        }
        u64 mapped_late = 0;  // terms of the blocks mapped only as they were applied
        s = apply_window(s, blocks, kernels, [&](u64 done) {
            mapped_late = done;
            report_done(before + mapped + mapped_late);
        });
        before += mapped + mapped_late;
    }
    report_done(n);
    return s;
}
