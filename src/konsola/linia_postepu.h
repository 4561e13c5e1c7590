#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// A progress line on standard error for an evaluation that takes a while: the
// share done, the time taken and an estimate of the time left. It appears only
// when standard error is a terminal and the whole evaluation looks like taking
// at least about two seconds; it is redrawn at most ten times a second and erased
// at the end, so the console shows the dialogue as it would without it.
struct LiniaPostepu {
    bool terminal = false;  // standard error is a terminal
    bool widoczny = false;  // a line is on the screen now
    std::size_t dlugosc = 0;  // its length, to erase it
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point ostatnio;
};

// Starts timing an evaluation; looks at standard error once. While the line is
// up, Ctrl+C erases it, then takes its course as set before the line (by
// default, it ends the program).
void zacznij_postep(LiniaPostepu& p);

// Takes a report: terms done, terms in all.
void pokaz_postep(LiniaPostepu& p, std::uint64_t zrobione, std::uint64_t wszystkie);

// Erases the line, if there is one.
void zakoncz_postep(LiniaPostepu& p);

// The line itself for a share done (0 to 1), seconds taken and seconds left.
std::string linia_postepu(double ulamek, double uplynelo, double zostalo);

// A span of time as a person reads it, in plain-ASCII Polish: "mniej niz 1 s"
// (less than a second, never "0 s"), "45 s", "3 min 05 s", "2 godz. 07 min",
// "3 dni 4 godz.", "12 lat".
std::string czas_slownie(double sekundy);
