// The console dialogue: two prompt lines, one count, its series sum, a pause.
// The exit status is 0, or 1 when standard output did not take the dialogue,
// the result or the pause's prompt; what the user types never makes it fail.

#include <iostream>

#include "pauza.h"
#include "linia_postepu.h"
#include "suma.h"

int main() {
    // "od 1 no n" looks like a slip for "od 1 do n" (from 1 to n), but it is kept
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
    wylacz_echo();
    LiniaPostepu postep;
    zacznij_postep(postep);
    const double wynik = suma(n, [&postep](std::uint64_t zrobione, std::uint64_t wszystkie) {
        pokaz_postep(postep, zrobione, wszystkie);
    });
    zakoncz_postep(postep);
    przywroc_echo();

    std::cout << wynik;  // the default notation: six significant digits
    std::cout.flush();

    // The result is the program's only product. When standard output did not
    // take it, or the lines before it (a full disk, a closed standard output; a
    // failed stream stays failed), standard error says so before the pause, so
    // that a console window stays open to show it.
    const bool wynik_zapisany = std::cout.good();
    if (!wynik_zapisany) {
        std::cerr << "suma: nie mozna zapisac wyniku\n";
    }
    const bool zacheta_zapisana = pauza();
    if (wynik_zapisany && !zacheta_zapisana) {
        std::cerr << "suma: nie mozna zapisac zachety\n";
    }
    return wynik_zapisany && zacheta_zapisana ? 0 : 1;
}
