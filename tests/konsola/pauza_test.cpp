// The pause on a real (pseudo-)terminal: it waits for one new key, shows none,
// and gives the terminal back exactly as it found it. It says whether its prompt
// was written; a lost prompt or result still gets its pause.

#include "konsola/pauza.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "terminal.h"

namespace {

using namespace std::chrono_literals;

const std::string zacheta = "Nacisnij dowolny klawisz, aby kontynuowac . . . ";

int tylko_pauza() {
    return pauza() ? 0 : 1;
}

// Standard output sent to a device that takes nothing, the rest left on the terminal.
void wyjscie_do_pelnego() {
    const int pelne = open("/dev/full", O_WRONLY);
    dup2(pelne, STDOUT_FILENO);
    close(pelne);
}

int program(const char* sciezka) {
    execl(sciezka, sciezka, static_cast<char*>(nullptr));
    return 127;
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

TEST(Pauza, NiezapisanaZachetaCzekaIZwracaBlad) {
    Terminal t;
    t.start([] {
        wyjscie_do_pelnego();
        return tylko_pauza();
    });
    EXPECT_TRUE(wciaz_czeka(t)) << "no prompt to see, but the pause must still wait";
    t.pisz("x");
    EXPECT_EQ(t.czytaj_do_konca(), "");
    EXPECT_EQ(t.czekaj(), 1);
}

TEST(Pauza, UtraconyWynikWidacPrzedPauza) {
    Terminal t;
    const termios przed = t.ustawienia();
    t.start([] {
        wyjscie_do_pelnego();
        return program(SUMA_PROGRAM);
    });
    t.pisz("3\n");
    const std::string komunikat = "3\r\nsuma: nie mozna zapisac wyniku\r\n";
    EXPECT_EQ(t.czytaj_do(komunikat), komunikat);
    ASSERT_TRUE(wciaz_czeka(t)) << "the console window would close before the message is read";
    t.pisz("q");
    EXPECT_EQ(t.czytaj_do_konca(), komunikat);
    EXPECT_EQ(t.czekaj(), 1);
    EXPECT_TRUE(takie_same(t.ustawienia(), przed));
}

TEST(Pauza, CalyWynikBezZachetyToTezBlad) {
    // A file with room for the dialogue and the result, not one byte more.
    const std::string zmiesci_sie = "Program liczy sume wyrazen 3i^2 - 2i od 1 no n\n"
                                    "Podaj liczbe sum:\n"
                                    "30";
    std::FILE* plik = std::tmpfile();
    ASSERT_NE(plik, nullptr);
    Terminal t;
    t.start([&] {
        const rlimit limit{zmiesci_sie.size(), zmiesci_sie.size()};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
        dup2(fileno(plik), STDOUT_FILENO);
        return program(SUMA_PROGRAM);
    });
    t.pisz("3\n");
    ASSERT_TRUE(wciaz_czeka(t));
    t.pisz("q");
    EXPECT_EQ(t.czytaj_do_konca(), "3\r\nsuma: nie mozna zapisac zachety\r\n");
    EXPECT_EQ(t.czekaj(), 1);

    std::string w_pliku(zmiesci_sie.size() + 10, '\0');
    std::rewind(plik);
    w_pliku.resize(std::fread(w_pliku.data(), 1, w_pliku.size(), plik));
    std::fclose(plik);
    EXPECT_EQ(w_pliku, zmiesci_sie);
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
