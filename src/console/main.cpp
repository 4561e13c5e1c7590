// The console dialogue: two prompt lines, one count, its series sum, a pause.
// The exit status is 0, or 1 when standard output did not take the dialogue,
// the result or the pause's prompt; what the user types never makes it fail.

#include <iostream>

#include "console/pause.h"
#include "console/progress_line.h"
#include "series/suma.h"

int main() {
    // "from 1 no n" looks like a slip for "from 1 do n" (from 1 to n), but it is kept
    // exactly as the program has always printed it: do not correct it.
    std::cout << "Program liczy sume wyrazen 3i^2 - 2i od 1 no n\n";
    std::cout << "Podaj liczbe sum:\n";

    // std::cin is tied to std::cout, so both lines are on the console before
    // the read waits. A read that finds no number leaves 0 here; a number out
    // of range leaves the largest double of its sign. Neither is an error.
    double n = 0;
    std::cin >> n;

    // Keys typed while the sum is worked out are not shown on a terminal (the
    // pause drops them), and a long series shows its progress on standard
    // error, if that is a terminal.
    echo_off();
    ProgressLine progress;
    progress_start(progress);
    const double result =
        suma(n, [&progress](std::uint64_t done, std::uint64_t total) { progress_show(progress, done, total); });
    progress_end(progress);
    echo_restore();

    std::cout << result;  // the default notation: six significant digits
    std::cout.flush();

    // The result is the program's only product. When standard output did not
    // take it, or the lines before it (a full disk, a closed standard output; a
    // failed stream stays failed), standard error says so before the pause, so
    // that a console window stays open to show it.
    const bool result_written = std::cout.good();
    if (!result_written) {
        std::cerr << "suma: nie mozna zapisac wyniku\n";
    }
    const bool prompt_written = pause_for_key();
    if (result_written && !prompt_written) {
        std::cerr << "suma: nie mozna zapisac zachety\n";
    }
    return result_written && prompt_written ? 0 : 1;
}
