// The whole program as a user meets it through pipes: exact bytes out, nothing
// on standard error, exit status 0; and when standard output takes nothing, a
// line on standard error and status 1.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "console/process.h"

namespace {

// Run directly, or, for a build for another processor or system (64-bit Arm,
// Windows), by its emulator.
RunResult run_suma(std::vector<std::string> arguments, const std::string& input, Output output = Output::pipe_out) {
#ifdef SUMA_EMULATED
    arguments.insert(arguments.begin(), SUMA_EMULATED);
#endif
    return run_program(SUMA_PROGRAM, arguments, input, output);
}

#ifdef SUMA_WINDOWS
// The Windows build under Wine: text-mode output ends lines with CR LF, and the
// pause is the command interpreter's own, whatever it prints.
const std::string newline = "\r\n";

const std::string& pause_for_key() {
    static const std::string printed = run_program(SUMA_PROGRAM, {"cmd", "/c", "PAUSE"}, "").output;
    return printed;
}
#else
const std::string newline = "\n";

const std::string& pause_for_key() {
    static const std::string printed = "Nacisnij dowolny klawisz, aby kontynuowac . . . \n";
    return printed;
}
#endif

const std::string heading = "Program liczy sume wyrazen 3i^2 - 2i od 1 no n" + newline + "Podaj liczbe sum:" + newline;

struct Case {
    std::string input;
    std::string result;
};

void PrintTo(const Case& p, std::ostream* o) {
    *o << "input \"" << p.input.substr(0, 40) << "\" (" << p.input.size() << " bytes)";
}

class Dialog : public ::testing::TestWithParam<Case> {};

TEST_P(Dialog, WritesResultAndPause) {
    const Case& p = GetParam();
    const RunResult r = run_suma({}, p.input);
    EXPECT_EQ(r.output, heading + p.result + pause_for_key());
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Plain, Dialog,
                         ::testing::Values(Case{"3\n", "30"}, Case{"3", "30"}, Case{"1\n", "1"}, Case{"\n\n4\n", "70"},
                                           Case{" \t\n 4 \n", "70"}, Case{"4abc\n", "70"}, Case{"2,5\n", "9"},
                                           Case{"2.5\n", "17.5"}, Case{"1.5\n", "3.75"}, Case{"+3\n", "30"},
                                           Case{"0\n", "0"}, Case{"0.5\n", "0"}, Case{"-5\n", "0"},
                                           Case{"1e2\n", "1.00495e+06"}, Case{"100\n", "1.00495e+06"},
                                           Case{"99\n", "975150"}, Case{"1000\n", "1.0005e+09"},
                                           Case{"10 20\n", "1045"}, Case{"300000\n", "2.7e+16"}));

INSTANTIATE_TEST_SUITE_P(Hostile, Dialog,
                         ::testing::Values(Case{"", "0"}, Case{"\n\n", "0"}, Case{"abc\n", "0"}, Case{"1e\n", "0"},
                                           Case{"-\n", "0"}, Case{",5\n", "0"},
                                           // An exponent with no digits spoils the whole number.
                                           Case{"4e\n", "0"}, Case{"4e+\n", "0"}, Case{"2.5e\n", "0"},
                                           Case{"100e\n", "0"}, Case{"100eur\n", "0"},
                                           // A UTF-8 byte-order mark is text before the number.
                                           Case{"\xEF\xBB\xBF"
                                                "3\n",
                                                "0"},
                                           Case{std::string("\0\0003\n", 4), "0"}, Case{std::string("3\0", 2), "30"},
                                           Case{"1e400\n", "inf"}, Case{"-1e400\n", "0"}, Case{"1e20\n", "1e+60"},
                                           Case{"18446744073709555712\n", "6.2771e+57"},
                                           Case{std::string("1").append(999, '0').append("\n"), "inf"},
                                           Case{std::string("0.").append(998, '0').append("1\n"), "0"},
                                           Case{std::string(100000, ' ').append("2"), "9"}));

// Series far deeper than a stack holds nested calls.
INSTANTIATE_TEST_SUITE_P(Nested, Dialog,
                         ::testing::Values(Case{"100000\n", "1e+15"}, Case{"1000000\n", "1e+18"},
                                           Case{"3000000\n", "2.7e+19"}));

#ifndef SUMA_WINDOWS
// The recipe that README.md and the manual page give scripts: the result alone,
// on a line of its own, whatever came before it or after it in the input.
TEST_P(Dialog, ScriptRecipeGivesResultAlone) {
    std::vector<std::string> command = {"-c", "\"$@\" | sed -n '3s/N.*//p'", "sh", SUMA_PROGRAM};
#ifdef SUMA_EMULATED
    command.push_back(SUMA_EMULATED);
#endif
    const RunResult r = run_program("/bin/sh", command, GetParam().input);
    EXPECT_EQ(r.output, GetParam().result + "\n");
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.status, 0);
}
#endif

#if !defined(SUMA_EMULATED) && !defined(SUMA_WINDOWS)
// Under a small stack limit (ulimit -s) the longest nested series give their
// results, not a crash: the sums here are the closed form, exact below 2^53.
TEST(Dialog, SmallStackLimit) {
    const Case cases[] = {{"3000\n", "2.70045e+10"}, {"4000\n", "6.4008e+10"}, {"3999.5\n", "6.3984e+10"}};
    for (const char* limit : {"32", "100"}) {
        for (const Case& c : cases) {
            const RunResult r = run_program(
                "/bin/sh", {"-c", std::string("ulimit -s ") + limit + " && exec \"$0\"", SUMA_PROGRAM}, c.input);
            EXPECT_EQ(r.output, heading + c.result + pause_for_key()) << "ulimit -s " << limit << ", " << c.input;
            EXPECT_EQ(r.status, 0) << "ulimit -s " << limit << ", " << c.input;
        }
    }
}
#endif

TEST(Dialog, IgnoresArguments) {
    const RunResult r = run_suma({"5", "--help", "-"}, "3\n");
    EXPECT_EQ(r.output, heading + "30" + pause_for_key());
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.status, 0);
}

// Standard output that takes nothing: the result is lost, and the run says so.
// Input that gives status 0 on its own does not hide the failure.
struct Loss {
    Output output;
    std::string input;
};

void PrintTo(const Loss& u, std::ostream* o) {
    *o << (u.output == Output::full ? "/dev/full" : "closed standard output") << ", input \"" << u.input << "\"";
}

class LostResult : public ::testing::TestWithParam<Loss> {};

TEST_P(LostResult, MessageOnStandardErrorAndStatus1) {
    const RunResult r = run_suma({}, GetParam().input, GetParam().output);
    EXPECT_EQ(r.errors, "suma: nie mozna zapisac wyniku" + newline);
    EXPECT_EQ(r.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Output, LostResult,
                         ::testing::Values(Loss{Output::full, "3\n"}, Loss{Output::closed, "3\n"},
                                           Loss{Output::full, ""}, Loss{Output::closed, "abc\n"},
                                           Loss{Output::full, "300000\n"}));

#ifdef SUMA_WINDOWS
// Windows has no SIGPIPE: a write to a pipe whose reader has gone fails, and
// the result is lost like any other.
TEST(LostResult, BrokenPipeIsWriteError) {
    const RunResult r = run_suma({}, "3\n", Output::broken_pipe);
    EXPECT_EQ(r.errors, "suma: nie mozna zapisac wyniku" + newline);
    EXPECT_EQ(r.status, 1);
}
#else
// A reader that has gone away ends the program the usual way, by SIGPIPE, and
// without a word.
TEST(LostResult, BrokenPipeEndsBySignal) {
    const RunResult r = run_suma({}, "3\n", Output::broken_pipe);
    EXPECT_EQ(r.status, 128 + SIGPIPE);
    EXPECT_EQ(r.errors, "");
}
#endif

}  // namespace
