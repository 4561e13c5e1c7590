// The whole program as a user meets it through pipes: exact bytes out, nothing
// on standard error, exit status 0; and when standard output takes nothing, a
// line on standard error and status 1.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "proces.h"

namespace {

// Run directly, or, for a build for another processor or system (64-bit Arm,
// Windows), by its emulator.
Przebieg uruchom_sume(std::vector<std::string> argumenty, const std::string& wejscie,
                      Wyjscie wyjscie = Wyjscie::potok) {
#ifdef SUMA_EMULOWANY
    argumenty.insert(argumenty.begin(), SUMA_EMULOWANY);
#endif
    return uruchom(SUMA_PROGRAM, argumenty, wejscie, wyjscie);
}

#ifdef SUMA_WINDOWS
// The Windows build under Wine: text-mode output ends lines with CR LF, and the
// pause is the command interpreter's own, whatever it prints.
const std::string nowa_linia = "\r\n";

const std::string& pauza() {
    static const std::string wydruk = uruchom(SUMA_PROGRAM, {"cmd", "/c", "PAUSE"}, "").wyjscie;
    return wydruk;
}
#else
const std::string nowa_linia = "\n";

const std::string& pauza() {
    static const std::string wydruk = "Nacisnij dowolny klawisz, aby kontynuowac . . . \n";
    return wydruk;
}
#endif

const std::string naglowek = "Program liczy sume wyrazen 3i^2 - 2i od 1 no n" + nowa_linia +
                             "Podaj liczbe sum:" + nowa_linia;

struct Przypadek {
    std::string wejscie;
    std::string wynik;
};

void PrintTo(const Przypadek& p, std::ostream* o) {
    *o << "input \"" << p.wejscie.substr(0, 40) << "\" (" << p.wejscie.size() << " bytes)";
}

class Dialog : public ::testing::TestWithParam<Przypadek> {};

TEST_P(Dialog, WypisujeWynikIPauze) {
    const Przypadek& p = GetParam();
    const Przebieg r = uruchom_sume({}, p.wejscie);
    EXPECT_EQ(r.wyjscie, naglowek + p.wynik + pauza());
    EXPECT_EQ(r.bledy, "");
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Zwykle, Dialog,
    ::testing::Values(Przypadek{"3\n", "30"}, Przypadek{"3", "30"}, Przypadek{"1\n", "1"},
                      Przypadek{"\n\n4\n", "70"}, Przypadek{" \t\n 4 \n", "70"},
                      Przypadek{"4abc\n", "70"}, Przypadek{"2,5\n", "9"},
                      Przypadek{"2.5\n", "17.5"}, Przypadek{"1.5\n", "3.75"},
                      Przypadek{"+3\n", "30"}, Przypadek{"0\n", "0"}, Przypadek{"0.5\n", "0"},
                      Przypadek{"-5\n", "0"}, Przypadek{"1e2\n", "1.00495e+06"},
                      Przypadek{"100\n", "1.00495e+06"}, Przypadek{"99\n", "975150"},
                      Przypadek{"1000\n", "1.0005e+09"}, Przypadek{"10 20\n", "1045"},
                      Przypadek{"300000\n", "2.7e+16"}));

INSTANTIATE_TEST_SUITE_P(
    Wrogie, Dialog,
    ::testing::Values(Przypadek{"", "0"}, Przypadek{"\n\n", "0"}, Przypadek{"abc\n", "0"},
                      Przypadek{"1e\n", "0"}, Przypadek{"-\n", "0"}, Przypadek{",5\n", "0"},
                      // An exponent with no digits spoils the whole number.
                      Przypadek{"4e\n", "0"}, Przypadek{"4e+\n", "0"}, Przypadek{"2.5e\n", "0"},
                      Przypadek{"100e\n", "0"}, Przypadek{"100eur\n", "0"},
                      // A UTF-8 byte-order mark is text before the number.
                      Przypadek{"\xEF\xBB\xBF" "3\n", "0"},
                      Przypadek{std::string("\0\0003\n", 4), "0"},
                      Przypadek{std::string("3\0", 2), "30"}, Przypadek{"1e400\n", "inf"},
                      Przypadek{"-1e400\n", "0"}, Przypadek{"1e20\n", "1e+60"},
                      Przypadek{"18446744073709555712\n", "6.2771e+57"},
                      Przypadek{std::string("1").append(999, '0').append("\n"), "inf"},
                      Przypadek{std::string("0.").append(998, '0').append("1\n"), "0"},
                      Przypadek{std::string(100000, ' ').append("2"), "9"}));

// Series far deeper than a stack holds nested calls.
INSTANTIATE_TEST_SUITE_P(
    Glebokie, Dialog,
    ::testing::Values(Przypadek{"100000\n", "1e+15"}, Przypadek{"1000000\n", "1e+18"},
                      Przypadek{"3000000\n", "2.7e+19"}));

#ifndef SUMA_WINDOWS
// The recipe that README.md and the manual page give scripts: the result alone,
// on a line of its own, whatever came before it or after it in the input.
TEST_P(Dialog, PrzepisDlaSkryptowDajeSamWynik) {
    std::vector<std::string> polecenie = {"-c", "\"$@\" | sed -n '3s/N.*//p'", "sh", SUMA_PROGRAM};
#ifdef SUMA_EMULOWANY
    polecenie.push_back(SUMA_EMULOWANY);
#endif
    const Przebieg r = uruchom("/bin/sh", polecenie, GetParam().wejscie);
    EXPECT_EQ(r.wyjscie, GetParam().wynik + "\n");
    EXPECT_EQ(r.bledy, "");
    EXPECT_EQ(r.status, 0);
}
#endif

TEST(Dialog, IgnorujeArgumenty) {
    const Przebieg r = uruchom_sume({"5", "--help", "-"}, "3\n");
    EXPECT_EQ(r.wyjscie, naglowek + "30" + pauza());
    EXPECT_EQ(r.bledy, "");
    EXPECT_EQ(r.status, 0);
}

// Standard output that takes nothing: the result is lost, and the run says so.
// Input that gives status 0 on its own does not hide the failure.
struct Utrata {
    Wyjscie wyjscie;
    std::string wejscie;
};

void PrintTo(const Utrata& u, std::ostream* o) {
    *o << (u.wyjscie == Wyjscie::pelne ? "/dev/full" : "closed standard output") << ", input \""
       << u.wejscie << "\"";
}

class UtraconyWynik : public ::testing::TestWithParam<Utrata> {};

TEST_P(UtraconyWynik, BladNaStandardowychBledachIStatus1) {
    const Przebieg r = uruchom_sume({}, GetParam().wejscie, GetParam().wyjscie);
    EXPECT_EQ(r.bledy, "suma: nie mozna zapisac wyniku" + nowa_linia);
    EXPECT_EQ(r.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Wyjscie, UtraconyWynik,
    ::testing::Values(Utrata{Wyjscie::pelne, "3\n"}, Utrata{Wyjscie::zamkniete, "3\n"},
                      Utrata{Wyjscie::pelne, ""}, Utrata{Wyjscie::zamkniete, "abc\n"},
                      Utrata{Wyjscie::pelne, "300000\n"}));

#ifdef SUMA_WINDOWS
// Windows has no SIGPIPE: a write to a pipe whose reader has gone fails, and
// the result is lost like any other.
TEST(UtraconyWynik, ZerwanyPotokToBladZapisu) {
    const Przebieg r = uruchom_sume({}, "3\n", Wyjscie::zerwany_potok);
    EXPECT_EQ(r.bledy, "suma: nie mozna zapisac wyniku" + nowa_linia);
    EXPECT_EQ(r.status, 1);
}
#else
// A reader that has gone away ends the program the usual way, by SIGPIPE, and
// without a word.
TEST(UtraconyWynik, ZerwanyPotokKonczySygnalem) {
    const Przebieg r = uruchom_sume({}, "3\n", Wyjscie::zerwany_potok);
    EXPECT_EQ(r.status, 128 + SIGPIPE);
    EXPECT_EQ(r.bledy, "");
}
#endif

} // namespace
