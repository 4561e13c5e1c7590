// The pause on a real (pseudo-)terminal: it waits for one new key, shows none,
// and gives the terminal back exactly as it found it.

#include "pauza.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "terminal.h"

namespace {

using namespace std::chrono_literals;

const std::string zacheta = "Nacisnij dowolny klawisz, aby kontynuowac . . . ";

int tylko_pauza() {
    pauza();
    return 0;
}

// A program still running this long after its prompt is waiting.
bool wciaz_czeka(Terminal& t) {
    std::this_thread::sleep_for(300ms);
    return t.dziala();
}

class Klawisz : public ::testing::TestWithParam<std::string> {};

TEST_P(Klawisz, KonczyCzekanieBezEchaIPrzywracaTerminal) {
    Terminal t;
    const termios przed = t.ustawienia();
    t.start(tylko_pauza);
    ASSERT_NE(t.czytaj_do(zacheta).find(zacheta), std::string::npos);
    ASSERT_TRUE(wciaz_czeka(t));

    t.pisz(GetParam());
    const std::string ekran = t.czytaj_do_konca();
    EXPECT_EQ(t.czekaj(), 0);
    EXPECT_EQ(ekran, zacheta + "\r\n");  // the key is not echoed
    EXPECT_TRUE(takie_same(t.ustawienia(), przed));
    EXPECT_EQ(t.nieprzeczytane(), 0) << "the rest of the key was left for the next program";
}

INSTANTIATE_TEST_SUITE_P(Pauza, Klawisz,
                         ::testing::Values("x", "\n", " ", "\x03" /* Ctrl+C */,
                                           "\x1a" /* Ctrl+Z */, "\x1c" /* Ctrl+\ */,
                                           "\x1b[A" /* arrow up */, "\x1bOP" /* F1 */));

TEST(Pauza, KlawiszWcisnietyPrzedZachetaSieNieLiczy) {
    Terminal t;
    t.pisz("z");  // typed ahead, before the program has even started
    t.start(tylko_pauza);
    ASSERT_NE(t.czytaj_do(zacheta).find(zacheta), std::string::npos);
    EXPECT_TRUE(wciaz_czeka(t));
    t.pisz("k");
    t.czytaj_do_konca();
    EXPECT_EQ(t.czekaj(), 0);
}

TEST(Pauza, SygnalWCzasieCzekaniaPrzywracaTerminal) {
    Terminal t;
    const termios przed = t.ustawienia();
    t.start(tylko_pauza);
    ASSERT_NE(t.czytaj_do(zacheta).find(zacheta), std::string::npos);
    ASSERT_TRUE(wciaz_czeka(t));
    t.sygnal(SIGTERM);
    EXPECT_EQ(t.czekaj(), 128 + SIGTERM);
    EXPECT_TRUE(takie_same(t.ustawienia(), przed));
}

TEST(Pauza, CalyProgramNaTerminalu) {
    Terminal t;
    const termios przed = t.ustawienia();
    t.start_programu(SUMA_PROGRAM);
    ASSERT_NE(t.czytaj_do("Podaj liczbe sum:\r\n").find("Podaj liczbe sum:\r\n"), std::string::npos);
    t.pisz("3\n");
    const std::string ekran = t.czytaj_do(zacheta);
    EXPECT_EQ(ekran,
              "Program liczy sume wyrazen 3i^2 - 2i od 1 no n\r\n"
              "Podaj liczbe sum:\r\n"
              "3\r\n"  // the terminal's own echo of the line typed
              "30" + zacheta);
    ASSERT_TRUE(wciaz_czeka(t));
    t.pisz("q");
    EXPECT_EQ(t.czytaj_do_konca(), ekran + "\r\n");
    EXPECT_EQ(t.czekaj(), 0);
    const termios po = t.ustawienia();
    EXPECT_TRUE(takie_same(po, przed));
    EXPECT_TRUE(po.c_lflag & ICANON);
    EXPECT_TRUE(po.c_lflag & ECHO);
}

} // namespace
