// The progress line: its words, and when it shows up on a real terminal.

#include "console/progress_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <limits>
#include <thread>

#include "console/process.h"
#include "console/terminal.h"

namespace {

using namespace std::chrono_literals;

struct TimeCase {
    double seconds_of;
    const char* text;
};

class TimeInWords : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeInWords, AsPersonReadsIt) {
    EXPECT_EQ(time_in_words(GetParam().seconds_of), GetParam().text);
}

constexpr double minute = 60, hour = 3600, day = 86400, year = 365.25 * day;

INSTANTIATE_TEST_SUITE_P(
    FromSecondsToCenturies, TimeInWords,
    ::testing::Values(TimeCase{0, "mniej niz 1 s"}, TimeCase{0.9, "mniej niz 1 s"}, TimeCase{1, "1 s"},
                      TimeCase{1.9, "1 s"}, TimeCase{59.9, "59 s"},
                      TimeCase{60, "1 min 00 s"}, TimeCase{3 * minute + 5, "3 min 05 s"},
                      TimeCase{hour - 1, "59 min 59 s"}, TimeCase{hour, "1 godz. 00 min"},
                      TimeCase{2 * hour + 7 * minute + 30, "2 godz. 07 min"},
                      TimeCase{day, "1 dzien 0 godz."}, TimeCase{3 * day + 4 * hour, "3 dni 4 godz."},
                      TimeCase{364 * day, "364 dni 0 godz."}, TimeCase{year, "1 rok"},
                      TimeCase{2 * year, "2 lata"}, TimeCase{5 * year, "5 lat"}, TimeCase{12 * year, "12 lat"},
                      TimeCase{22 * year, "22 lata"}, TimeCase{112 * year, "112 lat"},
                      TimeCase{584.5 * year, "584 lata"}, TimeCase{2e12 * year, "ponad miliard lat"},
                      TimeCase{-3, "mniej niz 1 s"},
                      TimeCase{std::numeric_limits<double>::quiet_NaN(), "mniej niz 1 s"},
                      TimeCase{std::numeric_limits<double>::infinity(), "ponad miliard lat"}));

TEST(ProgressLine, ShowsPercentTimeAndRest) {
    EXPECT_EQ(progress_text(0.4219, 75, 3 * hour + 2 * minute),
              "Licze: 42.1%, uplynelo 1 min 15 s, zostalo okolo 3 godz. 02 min");
}

// A time under a second never reads "0 s"; under a second left is no "about".
TEST(ProgressLine, UnderASecond) {
    EXPECT_EQ(progress_text(0.99999, 2.5, 0), "Licze: 99.9%, uplynelo 2 s, zostalo mniej niz 1 s");
    EXPECT_EQ(progress_text(0.8, 4, 0.999), "Licze: 80.0%, uplynelo 4 s, zostalo mniej niz 1 s");
    EXPECT_EQ(progress_text(0.2, 0.6, 2.4), "Licze: 20.0%, uplynelo mniej niz 1 s, zostalo okolo 2 s");
}

// What the last line of a terminal shows once carriage returns have done their work.
std::string last_line(const std::string& screen) {
    std::string line;
    std::size_t column = 0;
    for (char z : screen.substr(screen.rfind('\n') == std::string::npos ? 0 : screen.rfind('\n') + 1)) {
        if (z == '\r') {
            column = 0;
            continue;
        }
        if (column < line.size()) {
            line[column] = z;
        } else {
            line.push_back(z);
        }
        ++column;
    }
    return line;
}

// Every count is quick for the program itself; the same dialogue with the
// plain loop (plain_suma.cpp) takes minutes over this one, as a processor
// that the fast paths do not help would.
constexpr const char* long_count = "2e10\n";
constexpr const char* slow_program = SUMA_PLAIN_PROGRAM;

TEST(ProgressOnTerminal, LongSeriesShowsPercentAndCtrlCEndsIt) {
    Terminal t;
    const termios before = t.settings();
    t.start_with_errors_on_terminal(slow_program, long_count);
    const std::string screen = t.read_until("%", 10s);
    ASSERT_NE(screen.find('%'), std::string::npos) << "no progress line: " << screen;
    EXPECT_NE(screen.find("Licze: "), std::string::npos);
    ASSERT_TRUE(t.running());

    t.type("\x03");  // Ctrl+C at the keyboard
    const std::string end = t.read_to_end(5s);
    EXPECT_EQ(t.wait_exit(), 128 + SIGINT);
    EXPECT_EQ(last_line(end).find_first_not_of(' '), std::string::npos)
        << "the progress line was left on the screen";
    EXPECT_TRUE(same_settings(t.settings(), before));
}

// The whole program on a terminal: keys typed while the sum is worked out are
// not shown, and Ctrl+C then, with the progress line up, erases the line and
// gives the terminal back as it was, echo included.
TEST(ProgressOnTerminal, KeysWhileComputingUnseenAndCtrlCRestoresTerminal) {
    Terminal t;
    const termios before = t.settings();
    t.start_program(slow_program);
    ASSERT_NE(t.read_until("Podaj liczbe sum:\r\n").find("Podaj liczbe sum:\r\n"), std::string::npos);
    t.type(long_count);
    // The progress line comes after the echo is off.
    ASSERT_NE(t.read_until("Licze: ", 10s).find("Licze: "), std::string::npos);
    EXPECT_FALSE(t.settings().c_lflag & ECHO);
    t.type("QQ\n");
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(t.running());

    t.type("\x03");
    const std::string screen = t.read_to_end(5s);
    EXPECT_EQ(t.wait_exit(), 128 + SIGINT);
    EXPECT_EQ(screen.find("QQ"), std::string::npos) << screen;
    EXPECT_EQ(last_line(screen).find_first_not_of(' '), std::string::npos)
        << "the progress line was left on the screen";
    EXPECT_TRUE(same_settings(t.settings(), before));
}

TEST(ProgressOnTerminal, ShortSeriesShowsNothing) {
    for (const char* count_value : {"3\n", "100000\n", "2.5\n", "1e300\n"}) {
        Terminal t;
        t.start_with_errors_on_terminal(SUMA_PROGRAM, count_value);
        EXPECT_EQ(t.read_to_end(), "") << count_value;
        EXPECT_EQ(t.wait_exit(), 0) << count_value;
        EXPECT_NE(t.output().find("Nacisnij"), std::string::npos) << count_value;
    }
}

TEST(ProgressWithoutTerminal, NothingOnStandardError) {
    const RunResult r = run_program(slow_program, {}, long_count, 3s);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.status, 128 + SIGKILL) << "the run should have been cut off";
    EXPECT_EQ(r.output,
              "Program liczy sume wyrazen 3i^2 - 2i od 1 no n\nPodaj liczbe sum:\n");
}

} // namespace
