// The reference pass: the plain steps from 1 up to the last count that the
// tests of long series need, recording the partial sum at each of those counts
// (reference_points.h) in a file, one "count sum" line each, the sum as a hex float.
//
//   reference_pass FILE
//
// A file that already holds every count is left alone, so that the builds of
// one test run share one pass.

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "support/reference_loop.h"
#include "support/reference_points.h"

namespace {

bool complete(const char* file, const std::vector<std::uint64_t>& counts) {
    std::ifstream f(file);
    std::map<std::uint64_t, std::string> written;
    std::uint64_t n;
    std::string suma;
    while (f >> n >> suma) {
        written[n] = suma;
    }
    for (std::uint64_t l : counts) {
        if (written.count(l) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: reference_pass FILE\n");
        return 2;
    }
    const std::vector<std::uint64_t> counts = reference_points::total();
    if (complete(argv[1], counts)) {
        return 0;
    }
    const std::string temporary = std::string(argv[1]) + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "w");
    if (f == nullptr) {
        std::perror(temporary.c_str());
        return 1;
    }
    double s = 0;
    long double a = 1;
    std::uint64_t n = 0;
    for (std::uint64_t l : counts) {
        s = reference_loop(s, a, l - n);
        a += static_cast<long double>(l - n);
        n = l;
        std::fprintf(f, "%" PRIu64 " %a\n", n, s);
    }
    if (std::fclose(f) != 0 || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
