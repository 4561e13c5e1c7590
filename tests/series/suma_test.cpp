#include "series/suma.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <vector>

#include "ground/stack.h"
#include "ground/x87_control_word.h"
#include "series/sum_from.h"
#include "support/bits.h"
#include "support/expected_sums.h"
#include "support/far_counts.h"

namespace {

std::string describe(long double x) {
    std::ostringstream o;
    o.precision(21);
    o << x;
    return o.str();
}

double expected(long double x) {
    for (const ExpectedSum& o : expected_sums) {
        if (bits_of(static_cast<double>(o.count_value)) == bits_of(static_cast<double>(x)) && o.count_value == x) {
            return o.suma;
        }
    }
    ADD_FAILURE() << describe(x) << " is not in the table";
    return 0;
}

// Whole and fractional counts, below 1 and not a number, both sides of the
// longest nested series, partial sums past 2^53 and 2^64, and counts where the
// series has no end: bit for bit what the oracle computed.
TEST(Suma, MatchesOracleTableBitForBit) {
    for (const ExpectedSum& o : expected_sums) {
        EXPECT_EQ(bits_of(suma(o.count_value)), bits_of(o.suma)) << "x = " << describe(o.count_value);
    }
}

TEST(Suma, KnownValues) {
    EXPECT_EQ(suma(3), 30);
    EXPECT_EQ(suma(2.5L), 17.5);
    EXPECT_EQ(suma(std::numeric_limits<long double>::quiet_NaN()), 0);
    // The MPFR oracle's value (tests/tables/expected_sums.inc), not the closed
    // form 27000044999850000: past 2^53 the roundings have begun to tell.
    EXPECT_EQ(suma(300000), 27000044999804032.0);
    EXPECT_EQ(suma(1e20L), 1e60);
    EXPECT_EQ(suma(std::numeric_limits<long double>::infinity()), std::numeric_limits<double>::infinity());
}

// Whether the far count i runs in full here. Where a full count takes a
// minute (under Wine, where the x87 unit and the vector units are emulated;
// under QEMU's emulator for 64-bit Arm; under the sanitizers) only those that
// nothing else stands for: the first whole one and, but under Wine, the
// fractional ones.
bool in_full(std::size_t i) {
#if defined(_WIN32)
    static_cast<void>(i);
    return false;
#elif defined(SUMA_SANITIZE) || !SUMA_LONG_DOUBLE_X87
    return i == 0 || far_counts[i].count_value != std::floor(far_counts[i].count_value);
#else
    static_cast<void>(i);
    return true;
#endif
}

// Far counts, whole and fractional, against one run of the plain steps: each
// count in full, and the series from each whole count's sum to the next.
TEST(Suma, FarCountsMatchPlainLoop) {
    for (std::size_t i = 0; i < std::size(far_counts); ++i) {
        if (in_full(i)) {
            EXPECT_EQ(bits_of(suma(far_counts[i].count_value)), bits_of(far_counts[i].suma))
                << "x = " << describe(far_counts[i].count_value);
        }
    }
    int stretches = 0;
    for (std::size_t i = 0; i + 1 < std::size(far_counts); ++i) {
        const long double x = far_counts[i].count_value, next = far_counts[i + 1].count_value;
        if (x != std::floor(x) || next != std::floor(next) || next < x) {
            continue;
        }
        const auto from = static_cast<std::uint64_t>(x), to = static_cast<std::uint64_t>(next);
        EXPECT_EQ(bits_of(sum_from(far_counts[i].suma, from + 1, to - from, Progress{})),
                  bits_of(far_counts[i + 1].suma))
            << "from " << from << " to " << to;
        ++stretches;
    }
    EXPECT_GE(stretches, 5);
}

// work() on a thread of its own, of a stack of stack_bytes: true where the
// thread was made and joined.
bool on_a_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    const auto run = [](void* w) -> void* {
        (*static_cast<const std::function<void()>*>(w))();
        return nullptr;
    };
    pthread_t thread;
    const bool made = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                      pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)) == 0;
    pthread_attr_destroy(&attributes);
    return made && pthread_join(thread, nullptr) == 0;
}

// The oracle's table has counts at and around 4000 and 4001 for the edge
// between nested calls and the loop: a new depth needs new counts there.
static_assert(nesting_depth == 4000, "the table's edge cases assume 4000 nested calls");

// A long series must not nest a call per term: on a 1 MiB stack (the 32-bit
// Windows default) a series of 10^6 terms would overflow it.
TEST(Suma, LongSeriesFitsSmallStack) {
    double result[2] = {};
    ASSERT_TRUE(on_a_thread_with_stack(std::size_t{1} << 20, [&] {
        result[0] = suma(1000000.0L);
        result[1] = suma(static_cast<long double>(nesting_depth));
    }));
    EXPECT_EQ(bits_of(result[0]), bits_of(expected(1000000.0L)));
    EXPECT_EQ(bits_of(result[1]), bits_of(expected(4000.0L)));
}

// Every count of the oracle's table, as suma gives it on the calling thread.
std::vector<double> table_on_this_stack() {
    std::vector<double> sums;
    for (const ExpectedSum& o : expected_sums) {
        sums.push_back(suma(o.count_value));
    }
    return sums;
}

// A short series nests only as deep as the stack holds: on a small stack
// (ulimit -s, or a thread made small) the longest nested series take the
// loop, with the same bits, and nothing overflows.

TEST(Suma, NestsNoDeeperThanStackHolds) {
    // The least stack the system takes (16 KiB on x86-64 Linux, 128 KiB on
    // 64-bit Arm), where an optimised build runs every count; else, and
    // where the Windows threads library names no least, 64 KiB. And 256 KiB.
#if defined(PTHREAD_STACK_MIN) && defined(NDEBUG) && !defined(SUMA_SANITIZE)
    const std::size_t smallest = PTHREAD_STACK_MIN;
#elif defined(PTHREAD_STACK_MIN)
    const std::size_t smallest = std::max<std::size_t>(std::size_t{64} << 10, PTHREAD_STACK_MIN);
#else
    const std::size_t smallest = std::size_t{64} << 10;
#endif
    for (const std::size_t stack_bytes : {smallest, std::size_t{256} << 10}) {
        std::vector<double> results;
        ASSERT_TRUE(on_a_thread_with_stack(stack_bytes, [&] { results = table_on_this_stack(); }));
        ASSERT_EQ(results.size(), std::size(expected_sums));
        for (std::size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(bits_of(results[i]), bits_of(expected_sums[i].suma))
                << "x = " << describe(expected_sums[i].count_value) << " on a stack of " << stack_bytes << " bytes";
        }
    }
}

// The short series, which nest, on the least stack a thread may have (16 KiB
// on x86-64 Linux): whatever a build's frames take, a series asks how much
// stack is left before it nests, and takes the loop where that is little.
// Every such sum lies below 2^53, a whole number: the true sum itself.
#if defined(PTHREAD_STACK_MIN) && !defined(SUMA_SANITIZE)
TEST(Suma, ShortSeriesOnTheLeastStack) {
    std::vector<double> results;
    ASSERT_TRUE(on_a_thread_with_stack(PTHREAD_STACK_MIN, [&] {
        for (int x = 1; x <= 300; ++x) {
            results.push_back(suma(x));
        }
    }));
    ASSERT_EQ(results.size(), 300u);
    for (std::uint64_t n = 1; n <= 300; ++n) {
        EXPECT_EQ(results[n - 1], static_cast<double>(n * (n + 1) * (2 * n - 1) / 2)) << "n = " << n;
    }
}
#endif

// Every count of the table with little stack left: the stack eaten down,
// frame by frame, to below `left` bytes first. 6 KiB: an optimised build
// took every count in less than 3 KiB (g++ 12, 2026-12-20), and a block's
// buffer of 8 KiB on the stack would not fit. Optimised builds only, for
// their frames.
#if defined(NDEBUG) && !defined(SUMA_SANITIZE)
struct EatenStack {
    std::size_t left;
    std::vector<double> sums;
};

[[gnu::noinline]] void eat_then_sum(EatenStack& eaten) {
    char frame[512];
    if (stack_left() > eaten.left) {
        eat_then_sum(eaten);
    } else {
        for (const ExpectedSum& o : expected_sums) {
            eaten.sums.push_back(suma(o.count_value));
        }
    }
    // The frame in use after the call, so that no compiler folds the calls
    // into one frame.
    asm volatile("" : : "r"(frame) : "memory");
}

TEST(Suma, EveryCountWithLittleStackLeft) {
    EatenStack eaten{std::size_t{6} << 10, {}};
    ASSERT_TRUE(on_a_thread_with_stack(std::size_t{1} << 20, [&] { eat_then_sum(eaten); }));
    ASSERT_GE(eaten.sums.size(), std::size(expected_sums));
    for (std::size_t i = 0; i < std::size(expected_sums); ++i) {
        EXPECT_EQ(bits_of(eaten.sums[i]), bits_of(expected_sums[i].suma))
            << "x = " << describe(expected_sums[i].count_value);
    }
}
#endif

#if SUMA_X87_UNIT
// The program starts with the x87 unit at a 64-bit significand, rounding to
// nearest, all exceptions masked: the word the series holds. On 32-bit
// Windows that is the C runtime's choice; check that it made it.
TEST(Suma, X87UnitWorksAtFullPrecision) {
    const unsigned word = x87_control_word();
    EXPECT_EQ((word >> 8) & 3, 3u) << "precision control: 64-bit significand";
    EXPECT_EQ((word >> 10) & 3, 0u) << "rounding control: to nearest";
    EXPECT_EQ(word & 0x3f, 0x3fu) << "all exceptions masked";
    EXPECT_EQ(word & 0x0f3f, full_control_word & 0x0f3f);
}
#endif

#if defined(SUMA_X86)
// No bit depends on the caller's x87 control word, with the unit doing the
// steps as with the model: under a 53-bit significand (what a host process
// on Windows often leaves) and under rounding toward zero in 24 bits, every
// count of the tables comes out bit for bit (of the far ones, those that run
// in full here), and the caller's word is there again afterwards.
class X87ControlWord : public ::testing::TestWithParam<unsigned> {};

TEST_P(X87ControlWord, DoesNotChangeResult) {
    const unsigned original_settings = x87_control_word();
    const unsigned word = GetParam();
    // Under the caller's word only the series runs: nothing else of the
    // test's own computes, or moves doubles through the unit, meanwhile.
    std::vector<long double> counts;
    for (const ExpectedSum& o : expected_sums) {
        counts.push_back(o.count_value);
    }
    for (std::size_t i = 0; i < std::size(far_counts); ++i) {
        if (in_full(i)) {
            counts.push_back(far_counts[i].count_value);
        }
    }
    std::vector<double> results(counts.size());
    std::vector<unsigned> words_after(counts.size());
    set_x87_control_word(word);
    // The unit does round so now (1/3 is no longer 1/3 to 64 bits).
    volatile long double three = 3;
    const long double third = 1 / three;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        results[i] = suma(counts[i]);
        words_after[i] = x87_control_word();
    }
    set_x87_control_word(original_settings);
    EXPECT_NE(third, 1 / three) << "the control word did not take";
    std::size_t i = 0;
    for (const ExpectedSum& o : expected_sums) {
        EXPECT_EQ(bits_of(results[i++]), bits_of(o.suma)) << "x = " << describe(o.count_value);
    }
    for (std::size_t far = 0; far < std::size(far_counts); ++far) {
        if (in_full(far)) {
            EXPECT_EQ(bits_of(results[i++]), bits_of(far_counts[far].suma))
                << "x = " << describe(far_counts[far].count_value);
        }
    }
    EXPECT_EQ(words_after, std::vector<unsigned>(words_after.size(), word)) << "the caller's word is not back";
}

INSTANTIATE_TEST_SUITE_P(Words, X87ControlWord, ::testing::Values(0x027fu, 0x0c7fu));

// The caller's word comes back also when the series ends early: here by an
// exception from its progress report.
TEST(Suma, X87ControlWordRestoredAfterException) {
    const unsigned original_settings = x87_control_word();
    set_x87_control_word(0x027f);
    bool thrown = false;
    try {
        suma(1e12L, [](std::uint64_t, std::uint64_t) { throw 1; });
    } catch (int) {
        thrown = true;
    }
    const unsigned after = x87_control_word();
    set_x87_control_word(original_settings);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(after, 0x027fu);
}
#endif

}  // namespace
