#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// A progress line on standard error for an evaluation that takes a while: the
// share done, the time taken and an estimate of the time left. It appears only
// when standard error is a terminal (not one that TERM calls dumb, which cannot
// go back to a place on the screen) and the whole evaluation looks like taking
// at least about two seconds; it is redrawn at most ten times a second and
// erased at the end, so the console shows the dialogue as it would without it.
//
// The line starts where the cursor stands when it is first drawn, which need
// not be the start of a line: standard error may share the line with what was
// already there (a count typed and ended by Ctrl+D instead of Enter, words a
// script left). Each redraw, and the eraser, go back to that place and never
// to the left of it, so that whatever stood there before stays as it was. The
// line is cut to the terminal's width.
struct ProgressLine {
    bool terminal = false;  // standard error is a terminal the line can be drawn on
    bool visible = false;   // a line is on the screen now
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point last_drawn;
};

// Starts timing an evaluation; looks at standard error once. While the line is
// up, a signal that ends the program (Ctrl+C's SIGINT; elsewhere than on
// Windows also SIGQUIT, SIGTERM and SIGHUP; SIGABRT, as an error the program
// cannot go on from ends it) erases it first, then takes its course as set
// before the line (by default, it ends the program). Ctrl+Z (SIGTSTP, not on
// Windows) erases it too before the program stops; once continued, the
// program draws it anew where the cursor then stands.
void progress_start(ProgressLine& line);

// Takes a report: the work done and the work in all, in the route's units of
// work (ground/progress.h).
void progress_show(ProgressLine& line, std::uint64_t done, std::uint64_t total);

// Erases the line, if there is one.
void progress_end(ProgressLine& line);

// The line itself for a share done (0 to 1), seconds taken and seconds left.
std::string progress_text(double fraction, double elapsed, double remaining);

// A span of time as a person reads it, in plain-ASCII Polish: "mniej niz 1 s"
// (less than a second, never "0 s"), "45 s", "3 min 05 s", "2 godz. 07 min",
// "3 dni 4 godz.", "12 lat".
std::string time_in_words(double seconds);
