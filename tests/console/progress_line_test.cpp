// The progress line: its words, and how it shows and goes on a real terminal.

#include "console/progress_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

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
                      TimeCase{1.9, "1 s"}, TimeCase{59.9, "59 s"}, TimeCase{60, "1 min 00 s"},
                      TimeCase{3 * minute + 5, "3 min 05 s"}, TimeCase{hour - 1, "59 min 59 s"},
                      TimeCase{hour, "1 godz. 00 min"}, TimeCase{2 * hour + 7 * minute + 30, "2 godz. 07 min"},
                      TimeCase{day, "1 dzien 0 godz."}, TimeCase{3 * day + 4 * hour, "3 dni 4 godz."},
                      TimeCase{364 * day, "364 dni 0 godz."}, TimeCase{year, "1 rok"}, TimeCase{2 * year, "2 lata"},
                      TimeCase{5 * year, "5 lat"}, TimeCase{12 * year, "12 lat"}, TimeCase{22 * year, "22 lata"},
                      TimeCase{112 * year, "112 lat"}, TimeCase{584.5 * year, "584 lata"},
                      TimeCase{2e12 * year, "ponad miliard lat"}, TimeCase{-3, "mniej niz 1 s"},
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

// ---- A terminal's screen ----------------------------------------------------------

// What a terminal shows for the bytes it got, drawn as a VT100-like terminal
// draws them: printable characters, carriage return, line feed, backspace, and
// the escape sequences of cursor movement and erasing that a line drawn in
// place may use. Rows are width columns wide (0: without end) and wrap as
// terminals do: a character in the last column leaves the cursor there, and
// the next one goes to the next row. The screen has no last row, and so never
// scrolls. Escape sequences it does not know are kept in unknown.
class Screen {
public:
    explicit Screen(std::size_t width = 0) : width_(width) {}

    void show(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\x1b') {
                i = escape(bytes, i);
            } else if (c == '\r') {
                column_ = 0;
                wrap_pending_ = false;
            } else if (c == '\n') {
                ++row_;
                wrap_pending_ = false;
            } else if (c == '\b') {
                column_ -= column_ > 0 ? 1 : 0;
                wrap_pending_ = false;
            } else if (static_cast<unsigned char>(c) >= ' ' && c != '\x7f') {
                put(c);
            }
        }
    }

    // The rows as they read: without blanks at their ends, nor empty rows at the end.
    std::vector<std::string> rows() const {
        std::vector<std::string> shown;
        for (const std::string& r : rows_) {
            shown.push_back(r.substr(0, r.find_last_not_of(' ') + 1));
        }
        while (!shown.empty() && shown.back().empty()) {
            shown.pop_back();
        }
        return shown;
    }

    std::string unknown;

private:
    std::string& row() {
        if (rows_.size() <= row_) {
            rows_.resize(row_ + 1);
        }
        return rows_[row_];
    }

    void put(char c) {
        if (wrap_pending_) {
            ++row_;
            column_ = 0;
            wrap_pending_ = false;
        }
        std::string& r = row();
        if (r.size() <= column_) {
            r.resize(column_ + 1, ' ');
        }
        r[column_] = c;
        if (width_ > 0 && column_ + 1 == width_) {
            wrap_pending_ = true;
        } else {
            ++column_;
        }
    }

    // Carries out the escape sequence at bytes[at]; returns where it ends.
    std::size_t escape(const std::string& bytes, std::size_t at) {
        if (at + 1 >= bytes.size()) {
            unknown += bytes.substr(at);
            return at;
        }
        const char kind = bytes[at + 1];
        wrap_pending_ = false;
        if (kind == '7') {  // save cursor
            saved_row_ = row_;
            saved_column_ = column_;
        } else if (kind == '8') {  // restore cursor
            row_ = saved_row_;
            column_ = saved_column_;
        } else if (kind == 'D') {  // index: a row down, same column
            ++row_;
        } else if (kind == 'M') {  // reverse index: a row up, same column
            row_ -= row_ > 0 ? 1 : 0;
        } else if (kind == '[') {
            std::size_t end = at + 2;
            while (end < bytes.size() && (bytes[end] < '@' || bytes[end] > '~')) {
                ++end;
            }
            const std::string sequence = bytes.substr(at, end + 1 - at);
            if (sequence == "\x1b[J" || sequence == "\x1b[0J") {  // erase below
                row().resize(std::min(row().size(), column_));
                rows_.resize(row_ + 1);
            } else if (sequence == "\x1b[K" || sequence == "\x1b[0K") {  // erase to the row's end
                row().resize(std::min(row().size(), column_));
            } else {
                unknown += sequence;
            }
            return end;
        } else {
            unknown += bytes.substr(at, 2);
        }
        return at + 1;
    }

    std::size_t width_;
    std::vector<std::string> rows_;
    std::size_t row_ = 0, column_ = 0;
    bool wrap_pending_ = false;
    std::size_t saved_row_ = 0, saved_column_ = 0;
};

std::vector<std::string> screen_rows(const std::string& bytes, std::size_t width = 0) {
    Screen s(width);
    s.show(bytes);
    EXPECT_EQ(s.unknown, "") << "escape sequences the screen does not know";
    return s.rows();
}

using Rows = std::vector<std::string>;

TEST(Screen, DrawsAsATerminalDoes) {
    EXPECT_EQ(screen_rows("ab\r\ncd\rX\bY"), (Rows{"ab", "Yd"}));
    EXPECT_EQ(screen_rows("Wynik: \x1b"
                          "7Licze\x1b"
                          "8\x1b[Jok"),
              (Rows{"Wynik: ok"}));
    EXPECT_EQ(screen_rows("abcdefgh", 5), (Rows{"abcde", "fgh"}));
    EXPECT_EQ(screen_rows("abcde\rX", 5), (Rows{"Xbcde"}));
    EXPECT_EQ(screen_rows("ab\x1b"
                          "7cdefg\x1b"
                          "8\x1b[J",
                          5),
              (Rows{"ab"}));
    EXPECT_EQ(screen_rows("ab\x1b"
                          "D\x1b"
                          "Mc"),
              (Rows{"abc"}));
}

// ---- The line on a terminal ---------------------------------------------------------

// Every count is quick for the program itself; the same dialogue with the
// plain loop (plain_suma.cpp) takes minutes over this one, as a processor
// that the fast paths do not help would.
constexpr const char* long_count = "2e10\n";
constexpr const char* slow_program = SUMA_PLAIN_PROGRAM;
constexpr const char* line_start = "Licze: ";

// How the program is started on the terminal.
struct Start {
    const char* program = slow_program;
    // Empty: the program's standard input, output and error are the terminal,
    // as at a console. Else standard error alone is: standard input is a pipe
    // that holds input, standard output goes to /dev/null.
    std::string input;
    std::string before;          // written on the terminal first, as a script's words left there
    unsigned short columns = 0;  // the terminal's width; 0: not set
    const char* term = "xterm";  // the TERM the program sees
};

void start(Terminal& t, const Start& how) {
    t.start([&how] {
        // As a shell starts a job in the foreground, whatever ran this test:
        // a job a script started in the background ignores Ctrl+C.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGQUIT, SIG_DFL);
        if (how.columns > 0) {
            winsize size{};
            size.ws_row = 24;
            size.ws_col = how.columns;
            ioctl(STDERR_FILENO, TIOCSWINSZ, &size);
        }
        setenv("TERM", how.term, 1);
        if (write(STDERR_FILENO, how.before.data(), how.before.size()) < 0) {
            return 126;
        }
        if (!how.input.empty()) {
            int in[2];
            if (pipe(in) != 0 || write(in[1], how.input.data(), how.input.size()) < 0) {
                return 126;
            }
            close(in[1]);
            dup2(in[0], STDIN_FILENO);
            close(in[0]);
            const int nowhere = open("/dev/null", O_WRONLY);
            dup2(nowhere, STDOUT_FILENO);
            close(nowhere);
        }
        execl(how.program, how.program, static_cast<char*>(nullptr));
        return 127;
    });
}

// Waits for the progress line, and a moment more for the rest of its first
// drawing; returns the screen's bytes so far.
std::string wait_for_line(Terminal& t) {
    std::string screen = t.read_until(line_start, 20s);
    if (screen.find(line_start) != std::string::npos) {
        screen = t.read_until("no such text", 300ms);
    }
    return screen;
}

// A count whose series the plain program takes about `seconds` over, on this
// machine and in this build (the software model under the sanitizers is many
// times slower than the x87 unit): timed on growing counts until one takes a
// quarter of a second, then scaled.
std::string count_taking(double seconds) {
    for (double count = 1e6;; count *= 4) {
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = run_program(slow_program, {}, std::to_string(static_cast<long long>(count)) + "\n");
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, 0) << r.errors;
        if (taken.count() >= 0.25 || count >= 1e12) {
            return std::to_string(static_cast<long long>(count * seconds / taken.count())) + "\n";
        }
    }
}

const Rows dialogue = {"Program liczy sume wyrazen 3i^2 - 2i od 1 no n", "Podaj liczbe sum:"};

// The line starts where the cursor stands, which may be after text already on
// the terminal's line, and goes back there to redraw and to erase: what stood
// left of it, and the rows above, stay as they were, however the program
// ends, and nothing of the line is left.
enum class End { ctrl_c, sigterm, series_done };

struct PlaceCase {
    const char* name;
    Start how;
    std::string typed;         // typed at the keyboard once the question is up
    std::size_t line_row;      // the row the line starts on
    const char* left_of_line;  // what that row holds left of the line
    End end;
    Rows after;  // the screen once the program has ended
    int status;
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
    *out << c.name;
}

class LineInPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(LineInPlace, ErasesOnlyWhatItWrote) {
    const PlaceCase& c = GetParam();
    Start how = c.how;
    if (c.end == End::series_done) {
        how.input = count_taking(10);
    }
    Terminal t;
    const termios before = t.settings();
    start(t, how);
    if (!c.typed.empty()) {
        ASSERT_NE(t.read_until("Podaj liczbe sum:\r\n").find("Podaj liczbe sum:\r\n"), std::string::npos);
        t.type(c.typed);
    }
    const std::string up = wait_for_line(t);
    ASSERT_NE(up.find(line_start), std::string::npos) << "no progress line: " << up;
    const Rows while_up = screen_rows(up, c.how.columns);
    ASSERT_GT(while_up.size(), c.line_row) << testing::PrintToString(while_up);
    EXPECT_EQ(while_up[c.line_row].rfind(std::string(c.left_of_line) + line_start, 0), 0u)
        << testing::PrintToString(while_up);
    // Cut to the width, the line takes the rest of its row and at most the next.
    EXPECT_LE(while_up.size(), c.line_row + 2) << testing::PrintToString(while_up);

    if (c.end == End::ctrl_c) {
        t.type("\x03");
    } else if (c.end == End::sigterm) {
        t.signal_number(SIGTERM);
    }
    const std::string screen = t.read_to_end(c.end == End::series_done ? 120s : 5s);
    ASSERT_FALSE(t.running()) << "the program did not end";
    EXPECT_EQ(t.wait_exit(), c.status);
    EXPECT_EQ(screen_rows(screen, c.how.columns), c.after);
    EXPECT_TRUE(same_settings(t.settings(), before));
}

Start script_left(const char* words, const char* count, unsigned short columns = 0) {
    Start s;
    s.before = words;
    s.input = count;
    s.columns = columns;
    return s;
}

Rows dialogue_and(const char* row) {
    Rows r = dialogue;
    r.push_back(row);
    return r;
}

INSTANTIATE_TEST_SUITE_P(ProgressOnTerminal, LineInPlace,
                         ::testing::Values(
                             // Ctrl+D twice ends the count without a line end: the line starts after it.
                             PlaceCase{"CountEndedByCtrlDCtrlC", Start{}, "2e10\x04\x04", 2, "2e10", End::ctrl_c,
                                       dialogue_and("2e10"), 128 + SIGINT},
                             // The terminal echoes Ctrl+C after the line ("^C"): erased with it.
                             PlaceCase{"AfterScriptsWordsCtrlC", script_left("Wynik: ", long_count), "", 0,
                                       "Wynik: ", End::ctrl_c, Rows{"Wynik:"}, 128 + SIGINT},
                             PlaceCase{"AfterScriptsWordsTerminated", script_left("Wynik: ", long_count), "", 0,
                                       "Wynik: ", End::sigterm, Rows{"Wynik:"}, 128 + SIGTERM},
                             // A terminal narrower than the line, the line wrapping onto the next row.
                             PlaceCase{"NarrowTerminal", script_left("Wynik: ", long_count, 30), "", 0,
                                       "Wynik: ", End::ctrl_c, Rows{"Wynik:"}, 128 + SIGINT},
                             // Ten seconds of the plain loop (calibrated under whatever load the other
                             // tests make, and two are enough): the line shows, then the end erases it.
                             PlaceCase{"AfterScriptsWordsSeriesDone", script_left("Wynik: ", ""), "", 0,
                                       "Wynik: ", End::series_done, Rows{"Wynik:"}, 0}),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// A dumb terminal cannot go back to a place on the screen: no line at all.
TEST(ProgressOnTerminal, DumbTerminalShowsNoLine) {
    Terminal t;
    Start how = script_left("Wynik: ", long_count);
    how.term = "dumb";
    start(t, how);
    const std::string screen = t.read_until(line_start, 3s);
    ASSERT_TRUE(t.running());
    EXPECT_EQ(screen, "Wynik: ");
}

// The whole program on a terminal: keys typed while the sum is worked out are
// not shown, and Ctrl+C then, with the progress line up, erases the line and
// gives the terminal back as it was, echo included.
TEST(ProgressOnTerminal, KeysWhileComputingUnseenAndCtrlCRestoresTerminal) {
    Terminal t;
    const termios before = t.settings();
    start(t, Start{});
    ASSERT_NE(t.read_until("Podaj liczbe sum:\r\n").find("Podaj liczbe sum:\r\n"), std::string::npos);
    t.type(long_count);
    // The progress line comes after the echo is off.
    ASSERT_NE(t.read_until(line_start, 20s).find(line_start), std::string::npos);
    EXPECT_FALSE(t.settings().c_lflag & ECHO);
    t.type("QQ\n");
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(t.running());

    t.type("\x03");
    const std::string screen = t.read_to_end(5s);
    ASSERT_FALSE(t.running()) << "the program did not end";
    EXPECT_EQ(t.wait_exit(), 128 + SIGINT);
    EXPECT_EQ(screen.find("QQ"), std::string::npos) << screen;
    EXPECT_EQ(screen_rows(screen), dialogue_and("2e10"));
    EXPECT_TRUE(same_settings(t.settings(), before));
}

// The program as a job of a shell with job control, as a user at a console
// runs it: in a process group of its own, in the terminal's foreground. When
// it stops (Ctrl+Z), this shell takes the terminal back with the settings it
// had before the job, writes what bash writes, and goes on with the job in the
// foreground, as `fg` does. After a first stop it may instead go on with the
// job in the background for a while (`bg`), writing there as a shell would,
// and then take it to the foreground, or end it there (kill -TERM). Returns
// the job's exit status (128 + a signal that ended it).
enum class AfterStop { foreground, background_then_foreground, background_then_terminate };
constexpr const char* shell_words = "[1]+  Stopped                 suma\r\n$ fg\r\nsuma\r\n";
constexpr const char* shell_words_in_background = "[1]+  Stopped                 suma\r\n$ bg\r\n[1]+ suma &\r\n$ ";
constexpr const char* shell_words_after_background = "hello\r\n$ fg\r\nsuma\r\n";

int run_as_job(const char* program, AfterStop after_first_stop = AfterStop::foreground) {
    std::signal(SIGTTOU, SIG_IGN);  // a shell sets the terminal from the background
    termios shell_settings{};
    tcgetattr(STDIN_FILENO, &shell_settings);
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpgrp());
        std::signal(SIGTTOU, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTSTP, SIG_DFL);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    for (;;) {
        int status = 0;
        if (waitpid(job, &status, WUNTRACED) < 0) {
            return 126;
        }
        if (!WIFSTOPPED(status)) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        tcsetpgrp(STDIN_FILENO, getpgrp());
        tcsetattr(STDIN_FILENO, TCSANOW, &shell_settings);
        if (after_first_stop != AfterStop::foreground) {
            const AfterStop after = after_first_stop;
            after_first_stop = AfterStop::foreground;
            if (write(STDERR_FILENO, shell_words_in_background, std::strlen(shell_words_in_background)) < 0) {
                return 126;
            }
            kill(-job, SIGCONT);  // on in the background: the terminal stays the shell's
            std::this_thread::sleep_for(1500ms);
            if (after == AfterStop::background_then_terminate) {
                if (write(STDERR_FILENO, "kill %1\r\n", 9) < 0) {
                    return 126;
                }
                kill(-job, SIGTERM);
                continue;  // the job ends in the background, or stops again (a fault)
            }
            if (write(STDERR_FILENO, shell_words_after_background, std::strlen(shell_words_after_background)) < 0) {
                return 126;
            }
        } else if (write(STDERR_FILENO, shell_words, std::strlen(shell_words)) < 0) {
            return 126;
        }
        tcsetpgrp(STDIN_FILENO, job);
        kill(-job, SIGCONT);
    }
}

// The slow program started as a job of the shell above, the long count
// typed, and its line up.
void start_job_with_line_up(Terminal& t, AfterStop after_first_stop) {
    t.start([after_first_stop] { return run_as_job(slow_program, after_first_stop); });
    ASSERT_NE(t.read_until("Podaj liczbe sum:\r\n").find("Podaj liczbe sum:\r\n"), std::string::npos);
    t.type(long_count);
    const std::string screen = wait_for_line(t);
    ASSERT_NE(screen.find(line_start), std::string::npos) << screen;
}

// Ctrl+Z with the line up erases it before the program stops; on fg the line
// comes back below what the shell wrote meanwhile, which stays as it was, and
// the end erases the line from there.
TEST(ProgressOnTerminal, CtrlZErasesTheLineAndFgDrawsItBelowTheShell) {
    Terminal t;
    ASSERT_NO_FATAL_FAILURE(start_job_with_line_up(t, AfterStop::foreground));

    t.type("\x1a");
    std::string screen = t.read_until("suma\r\n", 5s);
    const std::size_t stopped = screen.find("[1]+  Stopped");
    ASSERT_NE(stopped, std::string::npos) << screen;
    // Stopped with the line erased: the shell's words start on an empty row.
    EXPECT_EQ(screen_rows(screen.substr(0, stopped)), dialogue_and("2e10")) << screen;
    screen = t.read_until("no such text", 1s);  // the line drawn anew, and redrawn
    const Rows resumed = screen_rows(screen);
    ASSERT_EQ(resumed.size(), 7u) << testing::PrintToString(resumed);
    EXPECT_EQ(resumed[6].rfind(line_start, 0), 0u) << testing::PrintToString(resumed);

    t.type("\x03");
    screen = t.read_to_end(5s);
    ASSERT_FALSE(t.running()) << "the program did not end";
    EXPECT_EQ(t.wait_exit(), 128 + SIGINT);
    const Rows after = {dialogue[0], dialogue[1], "2e10", "[1]+  Stopped                 suma", "$ fg", "suma"};
    EXPECT_EQ(screen_rows(screen), after);
}

// Ctrl+Z, then bg: in the background the line draws nothing, so that what
// the shell writes meanwhile stays as it is; back in the foreground (fg), it
// comes back below it.
TEST(ProgressOnTerminal, InTheBackgroundTheLineDrawsNothing) {
    Terminal t;
    ASSERT_NO_FATAL_FAILURE(start_job_with_line_up(t, AfterStop::background_then_foreground));

    t.type("\x1a");
    // Stopped, 1.5 s in the background, then in the foreground again.
    const Rows rows = screen_rows(t.read_until("no such text", 4s));
    const Rows shell_rows = {dialogue[0], dialogue[1],   "2e10",    "[1]+  Stopped                 suma",
                             "$ bg",      "[1]+ suma &", "$ hello", "$ fg",
                             "suma"};
    ASSERT_EQ(rows.size(), shell_rows.size() + 1) << testing::PrintToString(rows);
    EXPECT_EQ(Rows(rows.begin(), rows.end() - 1), shell_rows) << testing::PrintToString(rows);
    EXPECT_EQ(rows.back().rfind(line_start, 0), 0u) << testing::PrintToString(rows);

    t.type("\x03");
    t.read_to_end(5s);
    ASSERT_FALSE(t.running()) << "the program did not end";
    EXPECT_EQ(t.wait_exit(), 128 + SIGINT);
}

// Ended in the background (Ctrl+Z, bg, kill -TERM): the program ends at
// once with 143, neither stopped by its terminal nor erasing from the line's
// old place what the shell wrote since.
TEST(ProgressOnTerminal, EndedInTheBackgroundLeavesTheShellsText) {
    Terminal t;
    ASSERT_NO_FATAL_FAILURE(start_job_with_line_up(t, AfterStop::background_then_terminate));

    t.type("\x1a");
    const std::string screen = t.read_to_end(10s);
    ASSERT_FALSE(t.running()) << "the program did not end";
    EXPECT_EQ(t.wait_exit(), 128 + SIGTERM);
    const Rows shell_rows = {dialogue[0], dialogue[1],   "2e10",     "[1]+  Stopped                 suma",
                             "$ bg",      "[1]+ suma &", "$ kill %1"};
    EXPECT_EQ(screen_rows(screen), shell_rows) << screen;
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
    EXPECT_EQ(r.output, "Program liczy sume wyrazen 3i^2 - 2i od 1 no n\nPodaj liczbe sum:\n");
}

}  // namespace
