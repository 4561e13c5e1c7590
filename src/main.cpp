// The console dialogue: two prompt lines, one count, its series sum, a pause.

#include <iostream>

#include "pauza.h"
#include "postep.h"
#include "suma.h"

int main() {
    std::cout << "Program liczy sume wyrazen 3i^2 - 2i od 1 no n\n";
    std::cout << "Podaj liczbe sum:\n";

    // std::cin is tied to std::cout, so both lines are on the console before
    // the read waits. A read that finds no number leaves 0 here; a number out
    // of range leaves the largest double of its sign. Neither is an error.
    double n = 0;
    std::cin >> n;

    // A long series shows its progress on standard error, if that is a terminal.
    Postep_na_terminalu postep;
    zacznij_postep(postep);
    const double wynik = suma(n, [&postep](std::uint64_t zrobione, std::uint64_t wszystkie) {
        pokaz_postep(postep, zrobione, wszystkie);
    });
    zakoncz_postep(postep);

    std::cout << wynik;  // the default notation: six significant digits
    pauza();
    return 0;
}
