// The reference pass: the plain steps from 1 up to the last count that the
// tests of long series need, recording the partial sum at each of those counts
// (punkty.h) in a file, one "count sum" line each, the sum as a hex float.
//
//   wzorzec FILE
//
// A file that already holds every count is left alone, so that the builds of
// one test run share one pass.

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "petla_wzorcowa.h"
#include "punkty.h"

namespace {

bool kompletny(const char* plik, const std::vector<std::uint64_t>& liczby) {
    std::ifstream f(plik);
    std::map<std::uint64_t, std::string> zapisane;
    std::uint64_t n;
    std::string suma;
    while (f >> n >> suma) {
        zapisane[n] = suma;
    }
    for (std::uint64_t l : liczby) {
        if (zapisane.count(l) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wzorzec FILE\n");
        return 2;
    }
    const std::vector<std::uint64_t> liczby = punkty::wszystkie();
    if (kompletny(argv[1], liczby)) {
        return 0;
    }
    const std::string tymczasowy = std::string(argv[1]) + ".tmp";
    std::FILE* f = std::fopen(tymczasowy.c_str(), "w");
    if (f == nullptr) {
        std::perror(tymczasowy.c_str());
        return 1;
    }
    double s = 0;
    long double a = 1;
    std::uint64_t n = 0;
    for (std::uint64_t l : liczby) {
        s = petla_wzorcowa(s, a, l - n);
        a += static_cast<long double>(l - n);
        n = l;
        std::fprintf(f, "%" PRIu64 " %a\n", n, s);
    }
    if (std::fclose(f) != 0 || std::rename(tymczasowy.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
