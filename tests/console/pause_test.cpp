// The pause on a real (pseudo-)terminal: it waits for one new key, shows none,
// and gives the terminal back exactly as it found it. It says whether its prompt
// was written; a lost prompt or result still gets its pause.

#include "console/pause.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "console/terminal.h"

namespace {

using namespace std::chrono_literals;

const std::string prompt = "Nacisnij dowolny klawisz, aby kontynuowac . . . ";

int pause_only() {
    return pause_for_key() ? 0 : 1;
}

// Standard output sent to a device that takes nothing, the rest left on the terminal.
void output_to_full() {
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
    close(full);
}

int program(const char* path) {
    execl(path, path, static_cast<char*>(nullptr));
    return 127;
}

// A program still running this long after its prompt is waiting.
bool still_waiting(Terminal& t) {
    std::this_thread::sleep_for(300ms);
    return t.running();
}

class Key : public ::testing::TestWithParam<std::string> {};

TEST_P(Key, EndsWaitWithoutEchoAndRestoresTerminal) {
    Terminal t;
    const termios before = t.settings();
    t.start(pause_only);
    ASSERT_NE(t.read_until(prompt).find(prompt), std::string::npos);
    ASSERT_TRUE(still_waiting(t));

    t.type(GetParam());
    const std::string screen = t.read_to_end();
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(screen, prompt + "\r\n");  // the key is not echoed
    EXPECT_TRUE(same_settings(t.settings(), before));
    EXPECT_EQ(t.unread(), 0) << "the rest of the key was left for the next program";
}

INSTANTIATE_TEST_SUITE_P(Pause, Key,
                         ::testing::Values("x", "\n", " ", "\x03" /* Ctrl+C */, "\x1a" /* Ctrl+Z */,
                                           "\x1c" /* Ctrl+\ */, "\x1b[A" /* arrow up */, "\x1bOP" /* F1 */));

TEST(Pause, KeyPressedBeforePromptDoesNotCount) {
    Terminal t;
    t.type("z");  // typed ahead, before the program has even started
    t.wait_until_queued(1);
    t.start(pause_only);
    ASSERT_NE(t.read_until(prompt).find(prompt), std::string::npos);
    EXPECT_TRUE(still_waiting(t));
    t.type("k");
    t.read_to_end();
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(Pause, SignalWhileWaitingRestoresTerminal) {
    Terminal t;
    const termios before = t.settings();
    t.start(pause_only);
    ASSERT_NE(t.read_until(prompt).find(prompt), std::string::npos);
    ASSERT_TRUE(still_waiting(t));
    t.signal_number(SIGTERM);
    EXPECT_EQ(t.wait_exit(), 128 + SIGTERM);
    EXPECT_TRUE(same_settings(t.settings(), before));
}

// Standard input a terminal that is not the program's controlling one: the
// program runs in a session of its own, as a service or a runner without a
// terminal of its own may start it. No job control applies there, so the
// program is no job in the background, and it must give the settings back.
TEST(Pause, TerminalWithoutJobControlIsRestored) {
    Terminal t;
    const termios before = t.settings();
    t.start([] {
        const pid_t child = fork();
        if (child == 0) {
            setsid();  // a session without a controlling terminal; the terminal stays its input
            _exit(pause_only());
        }
        int status = 0;
        return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : 127;
    });
    ASSERT_NE(t.read_until(prompt).find(prompt), std::string::npos);
    ASSERT_TRUE(still_waiting(t));
    t.type("x");
    t.read_to_end();
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(same_settings(t.settings(), before)) << "the terminal was left without echo";
}

TEST(Pause, UnwrittenPromptWaitsAndFails) {
    Terminal t;
    t.start([] {
        output_to_full();
        return pause_only();
    });
    EXPECT_TRUE(still_waiting(t)) << "no prompt to see, but the pause must still wait";
    t.type("x");
    EXPECT_EQ(t.read_to_end(), "");
    EXPECT_EQ(t.wait_exit(), 1);
}

TEST(Pause, LostResultShownBeforePause) {
    Terminal t;
    const termios before = t.settings();
    t.start([] {
        output_to_full();
        return program(SUMA_PROGRAM);
    });
    t.type("3\n");
    const std::string message = "3\r\nsuma: nie mozna zapisac wyniku\r\n";
    EXPECT_EQ(t.read_until(message), message);
    ASSERT_TRUE(still_waiting(t)) << "the console window would close before the message is read";
    t.type("q");
    EXPECT_EQ(t.read_to_end(), message);
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_TRUE(same_settings(t.settings(), before));
}

TEST(Pause, ResultWithoutPromptIsAlsoAnError) {
    // A file with room for the dialogue and the result, not one byte more.
    const std::string fits =
        "Program liczy sume wyrazen 3i^2 - 2i od 1 no n\n"
        "Podaj liczbe sum:\n"
        "30";
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Terminal t;
    t.start([&] {
        const rlimit limit{fits.size(), fits.size()};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
        dup2(fileno(file), STDOUT_FILENO);
        return program(SUMA_PROGRAM);
    });
    t.type("3\n");
    ASSERT_TRUE(still_waiting(t));
    t.type("q");
    EXPECT_EQ(t.read_to_end(), "3\r\nsuma: nie mozna zapisac zachety\r\n");
    EXPECT_EQ(t.wait_exit(), 1);

    std::string in_file(fits.size() + 10, '\0');
    std::rewind(file);
    in_file.resize(std::fread(in_file.data(), 1, in_file.size(), file));
    std::fclose(file);
    EXPECT_EQ(in_file, fits);
}

TEST(Pause, WholeProgramOnTerminal) {
    Terminal t;
    const termios before = t.settings();
    t.start_program(SUMA_PROGRAM);
    ASSERT_NE(t.read_until("Podaj liczbe sum:\r\n").find("Podaj liczbe sum:\r\n"), std::string::npos);
    t.type("3\n");
    const std::string screen = t.read_until(prompt);
    EXPECT_EQ(screen,
              "Program liczy sume wyrazen 3i^2 - 2i od 1 no n\r\n"
              "Podaj liczbe sum:\r\n"
              "3\r\n"  // the terminal's own echo of the line typed
              "30" +
                  prompt);
    ASSERT_TRUE(still_waiting(t));
    t.type("q");
    EXPECT_EQ(t.read_to_end(), screen + "\r\n");
    EXPECT_EQ(t.wait_exit(), 0);
    const termios after = t.settings();
    EXPECT_TRUE(same_settings(after, before));
    EXPECT_TRUE(after.c_lflag & ICANON);
    EXPECT_TRUE(after.c_lflag & ECHO);
}

}  // namespace
