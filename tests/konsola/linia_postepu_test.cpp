// The progress line: its words, and when it shows up on a real terminal.

#include "konsola/linia_postepu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <limits>
#include <thread>

#include "proces.h"
#include "terminal.h"

namespace {

using namespace std::chrono_literals;

struct Czas {
    double sekundy;
    const char* tekst;
};

class CzasSlownie : public ::testing::TestWithParam<Czas> {};

TEST_P(CzasSlownie, JakCzytaCzlowiek) {
    EXPECT_EQ(czas_slownie(GetParam().sekundy), GetParam().tekst);
}

constexpr double minuta = 60, godzina = 3600, dzien = 86400, rok = 365.25 * dzien;

INSTANTIATE_TEST_SUITE_P(
    OdSekundDoStuleci, CzasSlownie,
    ::testing::Values(Czas{0, "mniej niz 1 s"}, Czas{0.9, "mniej niz 1 s"}, Czas{1, "1 s"},
                      Czas{1.9, "1 s"}, Czas{59.9, "59 s"},
                      Czas{60, "1 min 00 s"}, Czas{3 * minuta + 5, "3 min 05 s"},
                      Czas{godzina - 1, "59 min 59 s"}, Czas{godzina, "1 godz. 00 min"},
                      Czas{2 * godzina + 7 * minuta + 30, "2 godz. 07 min"},
                      Czas{dzien, "1 dzien 0 godz."}, Czas{3 * dzien + 4 * godzina, "3 dni 4 godz."},
                      Czas{364 * dzien, "364 dni 0 godz."}, Czas{rok, "1 rok"},
                      Czas{2 * rok, "2 lata"}, Czas{5 * rok, "5 lat"}, Czas{12 * rok, "12 lat"},
                      Czas{22 * rok, "22 lata"}, Czas{112 * rok, "112 lat"},
                      Czas{584.5 * rok, "584 lata"}, Czas{2e12 * rok, "ponad miliard lat"},
                      Czas{-3, "mniej niz 1 s"},
                      Czas{std::numeric_limits<double>::quiet_NaN(), "mniej niz 1 s"},
                      Czas{std::numeric_limits<double>::infinity(), "ponad miliard lat"}));

TEST(LiniaPostepu, PokazujeProcentCzasIReszte) {
    EXPECT_EQ(linia_postepu(0.4219, 75, 3 * godzina + 2 * minuta),
              "Licze: 42.1%, uplynelo 1 min 15 s, zostalo okolo 3 godz. 02 min");
}

// A time under a second never reads "0 s"; under a second left is no "about".
TEST(LiniaPostepu, PonizejSekundy) {
    EXPECT_EQ(linia_postepu(0.99999, 2.5, 0), "Licze: 99.9%, uplynelo 2 s, zostalo mniej niz 1 s");
    EXPECT_EQ(linia_postepu(0.8, 4, 0.999), "Licze: 80.0%, uplynelo 4 s, zostalo mniej niz 1 s");
    EXPECT_EQ(linia_postepu(0.2, 0.6, 2.4), "Licze: 20.0%, uplynelo mniej niz 1 s, zostalo okolo 2 s");
}

// What the last line of a terminal shows once carriage returns have done their work.
std::string ostatnia_linia(const std::string& ekran) {
    std::string linia;
    std::size_t kolumna = 0;
    for (char z : ekran.substr(ekran.rfind('\n') == std::string::npos ? 0 : ekran.rfind('\n') + 1)) {
        if (z == '\r') {
            kolumna = 0;
            continue;
        }
        if (kolumna < linia.size()) {
            linia[kolumna] = z;
        } else {
            linia.push_back(z);
        }
        ++kolumna;
    }
    return linia;
}

// Every count is quick for the program itself; the same dialogue with the
// plain loop (zwykla_suma.cpp) takes minutes over this one, as a processor
// that the fast paths do not help would.
constexpr const char* dluga_liczba = "2e10\n";
constexpr const char* wolny_program = SUMA_PROGRAM_ZWYKLY;

TEST(PostepNaTerminalu, DlugiSzeregPokazujeProcentACtrlCGoKonczy) {
    Terminal t;
    const termios przed = t.ustawienia();
    t.start_z_bledami_na_terminalu(wolny_program, dluga_liczba);
    const std::string ekran = t.czytaj_do("%", 10s);
    ASSERT_NE(ekran.find('%'), std::string::npos) << "no progress line: " << ekran;
    EXPECT_NE(ekran.find("Licze: "), std::string::npos);
    ASSERT_TRUE(t.dziala());

    t.pisz("\x03");  // Ctrl+C at the keyboard
    const std::string koniec = t.czytaj_do_konca(5s);
    EXPECT_EQ(t.czekaj(), 128 + SIGINT);
    EXPECT_EQ(ostatnia_linia(koniec).find_first_not_of(' '), std::string::npos)
        << "the progress line was left on the screen";
    EXPECT_TRUE(takie_same(t.ustawienia(), przed));
}

// The whole program on a terminal: keys typed while the sum is worked out are
// not shown, and Ctrl+C then, with the progress line up, erases the line and
// gives the terminal back as it was, echo included.
TEST(PostepNaTerminalu, KlawiszeWCzasieLiczeniaNieWidacACtrlCPrzywracaTerminal) {
    Terminal t;
    const termios przed = t.ustawienia();
    t.start_programu(wolny_program);
    ASSERT_NE(t.czytaj_do("Podaj liczbe sum:\r\n").find("Podaj liczbe sum:\r\n"), std::string::npos);
    t.pisz(dluga_liczba);
    // The progress line comes after the echo is off.
    ASSERT_NE(t.czytaj_do("Licze: ", 10s).find("Licze: "), std::string::npos);
    EXPECT_FALSE(t.ustawienia().c_lflag & ECHO);
    t.pisz("QQ\n");
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(t.dziala());

    t.pisz("\x03");
    const std::string ekran = t.czytaj_do_konca(5s);
    EXPECT_EQ(t.czekaj(), 128 + SIGINT);
    EXPECT_EQ(ekran.find("QQ"), std::string::npos) << ekran;
    EXPECT_EQ(ostatnia_linia(ekran).find_first_not_of(' '), std::string::npos)
        << "the progress line was left on the screen";
    EXPECT_TRUE(takie_same(t.ustawienia(), przed));
}

TEST(PostepNaTerminalu, KrotkiSzeregNiePokazujeNic) {
    for (const char* liczba : {"3\n", "100000\n", "2.5\n", "1e300\n"}) {
        Terminal t;
        t.start_z_bledami_na_terminalu(SUMA_PROGRAM, liczba);
        EXPECT_EQ(t.czytaj_do_konca(), "") << liczba;
        EXPECT_EQ(t.czekaj(), 0) << liczba;
        EXPECT_NE(t.wyjscie().find("Nacisnij"), std::string::npos) << liczba;
    }
}

TEST(PostepBezTerminala, NicNaStandardoweBledy) {
    const Przebieg r = uruchom(wolny_program, {}, dluga_liczba, 3s);
    EXPECT_EQ(r.bledy, "");
    EXPECT_EQ(r.status, 128 + SIGKILL) << "the run should have been cut off";
    EXPECT_EQ(r.wyjscie,
              "Program liczy sume wyrazen 3i^2 - 2i od 1 no n\nPodaj liczbe sum:\n");
}

} // namespace
