// The console's chain of signal handlers: a unit's handler installed over
// the one before, the signal passed on to that one, an ignored signal left
// ignored, and the handlers before put back; two units in either order.

#include "console/signal_chain.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

// What the handlers saw, in order: a letter each.
volatile std::sig_atomic_t seen[8];
volatile std::sig_atomic_t seen_count = 0;

void note(char c) {
    if (seen_count < 8) {
        seen[seen_count] = c;
        seen_count = seen_count + 1;
    }
}

std::string seen_so_far() {
    std::string s;
    for (int i = 0; i < seen_count; ++i) {
        s += static_cast<char>(seen[i]);
    }
    seen_count = 0;
    return s;
}

constexpr int first_signals[] = {SIGUSR1, SIGUSR2};
constexpr int second_signals[] = {SIGUSR1};
SignalChain first(first_signals);
SignalChain second(second_signals);

extern "C" void outermost(int) {
    note('o');
}
extern "C" void on_first(int s) {
    note('1');
    first.pass_on(s);
}
extern "C" void on_second(int s) {
    note('2');
    second.pass_on(s);
}

TEST(SignalChain, PassesOnDownToTheHandlerBeforeAndPutsItBack) {
    std::signal(SIGUSR1, outermost);
    first.hold(on_first);
    second.hold(on_second);
    std::raise(SIGUSR1);
    EXPECT_EQ(seen_so_far(), "21o");  // the last held first, then each one before

    second.release();
    std::raise(SIGUSR1);
    EXPECT_EQ(seen_so_far(), "1o");
    first.release();
    std::raise(SIGUSR1);
    EXPECT_EQ(seen_so_far(), "o");
    EXPECT_EQ(std::signal(SIGUSR1, SIG_DFL), &outermost);
}

// Held twice, a chain's handler would pass a signal on to itself for ever;
// released under another chain held over it, it would leave that one's
// handler behind: both stop the program with the broken condition.
TEST(SignalChain, HeldTwiceOrReleasedFromUnderneathStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            first.hold(on_first);
            first.hold(on_first);
        },
        "broken assumption: held_ == nullptr");
    EXPECT_DEATH(
        {
            first.hold(on_first);
            second.hold(on_second);
            first.release();
        },
        "broken assumption: .*nothing held over it|broken assumption: installed == held_");
}

TEST(SignalChain, IgnoredStaysIgnored) {
    std::signal(SIGUSR2, SIG_IGN);
    first.hold(on_first);
    std::raise(SIGUSR2);
    EXPECT_EQ(seen_so_far(), "");
    first.release();
    EXPECT_EQ(std::signal(SIGUSR2, SIG_DFL), SIG_IGN);
}

}  // namespace
