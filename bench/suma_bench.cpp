// Timings of the series. Run on demand: build/bench/suma_bench
//
// Pairs of benchmarks that differ in one thing print their ratio at the end.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "petla_wzorcowa.h"
#include "krok.h"
#include "rozszerzona.h"
#include "suma.h"
#include "dalej.h"
#include "jadra/wybor.h"
#include "plaskowyz.h"
#include "trasa.h"
#include "watki.h"
#include "wielomian.h"
#include "wyrazy.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Where the timings do not come from the hardware they seem to: a line to say
// so, or nothing. The Windows build may run under Wine (its ntdll has
// wine_get_version), and Wine's 32-bit x86 code may itself run under QEMU's
// user-mode emulator, registered with Linux's binfmt_misc (read through Wine's
// drive Z:, the host's root). Under emulation every timing is the emulator's,
// and no ratio means anything for real hardware.
std::string uwaga_o_emulacji() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    const auto wersja_wine = ntdll == nullptr ? nullptr
        : reinterpret_cast<const char* (*)()>(
              reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    if (wersja_wine == nullptr) {
        return "";
    }
    const std::string wine = std::string("Wine ") + wersja_wine();
    char stan[16] = "";
    if (std::FILE* f = std::fopen("Z:\\proc\\sys\\fs\\binfmt_misc\\qemu-i386", "r")) {
        static_cast<void>(std::fgets(stan, sizeof stan, f));
        std::fclose(f);
    }
    if (std::string(stan).rfind("enabled", 0) == 0) {
        return "EMULATED: " + wine + " on QEMU's user-mode emulator; these timings say nothing "
               "about real hardware";
    }
    return "under " + wine + ", not Windows: these timings are Wine's on this host";
#else
    return "";
#endif
}

// A hook that does what the console's does on every report, without drawing:
// reads the clock and works out the share done.
struct Odbiorca {
    double ulamek = 0;
    std::chrono::steady_clock::time_point ostatnio;
    Postep postep = [this](std::uint64_t zrobione, std::uint64_t wszystkie) {
        ostatnio = std::chrono::steady_clock::now();
        ulamek = static_cast<double>(zrobione) / static_cast<double>(wszystkie);
    };
};

void BM_suma_z_postepem(benchmark::State& stan, long double x) {
    Odbiorca o;
    for (auto _ : stan) {
        benchmark::DoNotOptimize(suma(x, o.postep));
    }
    benchmark::DoNotOptimize(o.ulamek);
}

// One report alone. A series reports once a block of 2^16 terms, once 2^20
// plain steps, and among the plateaus once a binade, a part of one or a plain
// step: some thousands of times in all. So this bounds what progress can
// cost well below what the pairs above can resolve.
void BM_jeden_raport(benchmark::State& stan) {
    Odbiorca o;
    std::uint64_t i = 0;
    for (auto _ : stan) {
        o.postep(++i, std::uint64_t{1} << 40);
    }
    benchmark::DoNotOptimize(o.ulamek);
}

void BM_suma(benchmark::State& stan, long double x) {
    for (auto _ : stan) {
        benchmark::DoNotOptimize(suma(x));
    }
}

// The kernels of one instruction set, forced, whether or not the processor's
// own choice would take them; false (the benchmark skipped) where it lacks
// the instructions.
bool wymus_jadra_o_nazwie(benchmark::State& stan, const char* nazwa) {
    for (const Jadra* j : jadra_procesora()) {
        if (std::string(j->nazwa) == nazwa) {
            wymus_jadra(j);
            return true;
        }
    }
    stan.SkipWithError("this processor lacks the instructions");
    return false;
}

// suma with the kernels of one instruction set.
void BM_suma_jadra(benchmark::State& stan, long double x, const char* nazwa) {
    if (!wymus_jadra_o_nazwie(stan, nazwa)) {
        return;
    }
    for (auto _ : stan) {
        benchmark::DoNotOptimize(suma(x));
    }
    wymus_jadra(nullptr);
}

// One term and one step, by the x87 unit and by its model in integers
// (rozszerzona.h), per call: what the model costs where there is no unit.
// Whole arguments past 2^32, where every operation of the term rounds, and
// arguments with a fraction; the steps chained through the sum, as the series
// runs them.
constexpr std::size_t ile_argumentow = 4096;  // in turn, a power of two

std::vector<long double> argumenty(bool ulamkowe) {
    std::vector<long double> a(ile_argumentow);
    for (std::size_t i = 0; i < ile_argumentow; ++i) {
        a[i] = 12'345'678'901.0L + static_cast<long double>(i) * 977 + (ulamkowe ? 0.375L : 0.0L);
    }
    return a;
}

std::vector<Rozszerzona> argumenty_modelu(bool ulamkowe) {
    const std::vector<long double> a = argumenty(ulamkowe);
    return {a.begin(), a.end()};
}

void BM_wyraz_x87(benchmark::State& stan, bool ulamkowe) {
    const std::vector<long double> a = argumenty(ulamkowe);
    std::size_t i = 0;
    for (auto _ : stan) {
        benchmark::DoNotOptimize(wyraz_wzorcowy(a[i]));
        i = (i + 1) & (ile_argumentow - 1);
    }
}

void BM_wyraz_modelu(benchmark::State& stan, bool ulamkowe) {
    const std::vector<Rozszerzona> a = argumenty_modelu(ulamkowe);
    std::size_t i = 0;
    for (auto _ : stan) {
        benchmark::DoNotOptimize(model::wyraz(a[i]));
        i = (i + 1) & (ile_argumentow - 1);
    }
}

// The term by the model's operators, without its quick path.
void BM_wyraz_dzialaniami(benchmark::State& stan, bool ulamkowe) {
    const std::vector<Rozszerzona> a = argumenty_modelu(ulamkowe);
    std::size_t i = 0;
    for (auto _ : stan) {
        const Rozszerzona x = a[i];
        benchmark::DoNotOptimize((x * x) * 3 - (x + x));
        i = (i + 1) & (ile_argumentow - 1);
    }
}

void BM_krok_x87(benchmark::State& stan, bool ulamkowe) {
    const std::vector<long double> a = argumenty(ulamkowe);
    std::size_t i = 0;
    double s = 1e25;
    for (auto _ : stan) {
        s = petla_wzorcowa(s, a[i], 1);
        benchmark::DoNotOptimize(s);
        i = (i + 1) & (ile_argumentow - 1);
    }
}

void BM_krok_modelu(benchmark::State& stan, bool ulamkowe) {
    const std::vector<Rozszerzona> a = argumenty_modelu(ulamkowe);
    std::size_t i = 0;
    double s = 1e25;
    for (auto _ : stan) {
        s = model::krok(s, a[i]);
        benchmark::DoNotOptimize(s);
        i = (i + 1) & (ile_argumentow - 1);
    }
}

// The plain bottom-up extended loop, one chain of roundings per term.
void BM_petla(benchmark::State& stan, long double x) {
    const auto n = static_cast<std::uint64_t>(x);
    for (auto _ : stan) {
        benchmark::DoNotOptimize(petla_wzorcowa(0, x - static_cast<long double>(n - 1), n));
    }
}

// 2^30 terms from far up, from a partial sum such as the series reaches there
// (the closed form), by the plain loop and by the fast evaluation.

void BM_petla_od(benchmark::State& stan, u64 a) {
    const u64 n = u64{1} << 30;
    for (auto _ : stan) {
        benchmark::DoNotOptimize(petla_wzorcowa(suma_do(a), static_cast<long double>(a), n));
    }
}

void BM_dalej_od(benchmark::State& stan, u64 a) {
    const u64 n = u64{1} << 30;
    for (auto _ : stan) {
        benchmark::DoNotOptimize(dalej(suma_do(a), a, n, Postep{}));
    }
}

// The walk of the plateaus alone, on one core (no binade mapped on all
// cores), from 3e9, where the route hands the terms to it, over 2^35 terms:
// its cost per level of the sum's binades that the terms pass (counted from
// the exact sums, in doubles), and per plateau (as the walk counts them).
double poziomy(double s, u64 a, u64 n) {
    double razem = 0;
    for (u64 i = 0; i < n;) {
        const u64 dlugosc = std::min<u64>(n - i, (a + i) / 64);
        const double S = s + suma_przyblizona(static_cast<double>(a), static_cast<double>(i));
        razem += wzrost_przyblizony(static_cast<double>(a + i), static_cast<double>(dlugosc)) /
                 std::ldexp(1.0, std::ilogb(S) - 52);
        i += dlugosc;
    }
    return razem;
}

void BM_marsz(benchmark::State& stan) {
    const u64 a = 3'000'000'000, n = u64{1} << 35;
    const double s = suma_do(a);
    wymus_rdzenie(1);
    u64 plaskowyzy = 0;
    for (auto _ : stan) {
        benchmark::DoNotOptimize(plaskowyzami(s, a, n, {}, [&](u64 z, u64 w) {
            if (z < w) {
                plaskowyzy = z;
            }
        }, u64{1} << 62));
    }
    wymus_rdzenie(0);
    using benchmark::Counter;
    stan.counters["s_na_poziom"] = Counter(poziomy(s, a, n), Counter::kIsIterationInvariantRate | Counter::kInvert);
    stan.counters["s_na_plaskowyz"] =
        Counter(static_cast<double>(plaskowyzy), Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// The two integer ways side by side where the route chooses between them:
// 2^30 terms from 1.5e9, by the blocks of each kernel set (forced: the route
// would take the plateaus there with some sets), and by the plateaus, all on
// every core, as the route runs them. Per term of the blocks and per level
// of the plateaus: their ratio is what the route weighs (trasa.h).
constexpr u64 od_wag = 1'500'000'000, ile_wag = u64{1} << 30;

void BM_bloki_wyraz(benchmark::State& stan, const char* nazwa) {
    if (!wymus_jadra_o_nazwie(stan, nazwa)) {
        return;
    }
    wymus_bloki(true);
    const double s = suma_do(od_wag);
    for (auto _ : stan) {
        benchmark::DoNotOptimize(dalej(s, od_wag, ile_wag, Postep{}));
    }
    wymus_bloki(false);
    wymus_jadra(nullptr);
    stan.counters["s_na_wyraz"] =
        benchmark::Counter(static_cast<double>(ile_wag), benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}

void BM_plaskowyze_poziom(benchmark::State& stan) {
    const double s = suma_do(od_wag);
    for (auto _ : stan) {
        benchmark::DoNotOptimize(plaskowyzami(s, od_wag, ile_wag, {}));
    }
    stan.counters["s_na_poziom"] = benchmark::Counter(
        poziomy(s, od_wag, ile_wag), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Each pair: {numerator, denominator, what the ratio means}.
struct Para {
    std::string licznik, mianownik, opis;
};

const std::vector<Para> pary = {
    {"petla/1e7", "suma/1e7", "speed-up over the plain loop, 1e7"},
    {"petla/1e8", "suma/1e8", "speed-up over the plain loop, 1e8"},
    {"petla/1e9", "suma/1e9", "speed-up over the plain loop, 1e9"},
    {"petla/2e9", "suma/2e9", "speed-up over the plain loop, 2e9"},
    {"petla/3e9", "suma/3e9", "speed-up over the plain loop, 3e9"},
    {"petla/4.2e9", "suma/4.2e9", "speed-up over the plain loop, 4.2e9"},
    {"petla/1e10", "suma/1e10", "speed-up over the plain loop, 1e10"},
    {"petla_od/1e11", "dalej_od/1e11", "speed-up over the plain loop, 2^30 terms from 1e11"},
    {"petla_od/1e12", "dalej_od/1e12", "speed-up over the plain loop, 2^30 terms from 1e12"},
    {"petla/1e8+0.5", "suma/1e8+0.5", "speed-up over the plain loop, 1e8+0.5"},
    {"petla/1e9+0.25", "suma/1e9+0.25", "speed-up over the plain loop, 1e9+0.25"},
    {"petla/123456789.123", "suma/123456789.123", "speed-up over the plain loop, 123456789.123"},
    {"suma_jadra/1e9_avx2", "suma_jadra/1e9_avx512", "AVX-512 kernels over AVX2 ones, 1e9"},
    {"petla/1e9", "suma_jadra/1e9_avx2", "speed-up with the AVX2 kernels, 1e9"},
    {"petla/1e8", "suma_jadra/1e8_sse2", "speed-up with the SSE2 kernels, 1e8"},
    {"petla/1e9", "suma_jadra/1e9_sse2", "speed-up with the SSE2 kernels, 1e9"},
    {"petla/4.2e9", "suma_jadra/4.2e9_sse2", "speed-up with the SSE2 kernels, 4.2e9"},
    {"petla/1e9", "suma_jadra/1e9_skalarne", "speed-up with the scalar kernels, 1e9"},
    {"wyraz_modelu/whole", "wyraz_x87/whole", "a term, whole: the model over the x87 unit"},
    {"wyraz_modelu/fractional", "wyraz_x87/fractional", "a term, fractional: the model over the x87 unit"},
    {"wyraz_dzialaniami/whole", "wyraz_modelu/whole", "a term by the model's operators over its quick path"},
    {"krok_modelu/whole", "krok_x87/whole", "a step, whole: the model over the x87 unit"},
    {"krok_modelu/fractional", "krok_x87/fractional", "a step, fractional: the model over the x87 unit"},
    {"suma_z_postepem/1e8+0.5", "suma/1e8+0.5", "cost of progress reports, fractional 1e8"},
    {"suma_z_postepem/1e9", "suma/1e9", "cost of progress reports, whole 1e9"},
};

// Whole series in units of P, the plain loop over 1e8 terms (petla/1e8) timed
// in the same process: what a user waits for any count.
const std::vector<std::string> w_jednostkach_P = {
    "suma/4.2e9", "suma/1e10", "suma/1e11",     "suma/1e12",     "suma/1e13",
    "suma/1e15",  "suma/1e18", "suma/2^64-2048", "suma/1e13+0.5", "suma/1e15+0.25", "suma/4503599627370495.5",
};

// "BM_suma/1e8/iterations:3" -> "suma/1e8", "BM_x/y/real_time" -> "x/y"
std::string nazwa(std::string pelna) {
    if (pelna.rfind("BM_", 0) == 0) {
        pelna.erase(0, 3);
    }
    pelna = pelna.substr(0, pelna.find("/iterations:"));
    return pelna.substr(0, pelna.find("/real_time"));
}

// The console table, then the ratio of each pair. With --benchmark_repetitions
// the ratios are of the medians.
class Raport : public benchmark::ConsoleReporter {
public:
    Raport() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& przebiegi) override {
        ConsoleReporter::ReportRuns(przebiegi);
        for (const Run& r : przebiegi) {
            if (r.error_occurred) {
                continue;
            }
            const std::string klucz = nazwa(r.run_name.str());
            for (const auto& [co, licznik] : r.counters) {
                if (co.rfind("s_na_", 0) == 0 && (r.run_type != Run::RT_Aggregate || r.aggregate_name == "median")) {
                    liczniki_[klucz + " " + co.substr(5)] = licznik.value;
                }
            }
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") {
                    czasy_[klucz] = r.GetAdjustedRealTime();
                }
            } else {
                czasy_.try_emplace(klucz, r.GetAdjustedRealTime());
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // The cost of reporting, bounded from one report's time.
        const auto raport = czasy_.find("jeden_raport");
        for (const auto& [n, nazwa_sumy] : {std::pair{1e8, "suma/1e8+0.5"}, std::pair{1e9, "suma/1e9"}}) {
            const auto t = czasy_.find(nazwa_sumy);
            if (raport != czasy_.end() && t != czasy_.end()) {
                // Times are in each benchmark's own unit: the report in ns, the sums in ms.
                const double udzial = raport->second * 1e-9 * (n / 65536.0) / (t->second * 1e-3);
                std::printf("progress reports cost at most %.4f%% of %s\n", 100 * udzial, nazwa_sumy);
            }
        }
        if (const auto m = liczniki_.find("marsz poziom"); m != liczniki_.end()) {
            std::printf("the walk alone: %.2f ns a level, %.2f ns a plateau (one core, from 3e9 over 2^35 terms)\n",
                        m->second * 1e9, liczniki_["marsz plaskowyz"] * 1e9);
        }
        // What the route weighs: block terms in the time of one level.
        if (const auto p = liczniki_.find("plaskowyze_poziom poziom"); p != liczniki_.end()) {
            for (const auto& [co, sekundy] : liczniki_) {
                if (co.rfind("bloki_wyraz/", 0) == 0) {
                    std::printf("%-28s = %6.3f ns a term; %6.1f terms in the time of a level of the plateaus "
                                "(%.2f ns; from 1.5e9, all cores)\n",
                                co.c_str(), sekundy * 1e9, p->second / sekundy, p->second * 1e9);
                }
            }
        }
        if (const auto P = czasy_.find("petla/1e8"); P != czasy_.end()) {
            for (const std::string& n : w_jednostkach_P) {
                if (const auto t = czasy_.find(n); t != czasy_.end()) {
                    std::printf("%-24s = %6.2f P  (P: the plain loop over 1e8 terms)\n", n.c_str(),
                                t->second / P->second);
                }
            }
        }
        for (const Para& p : pary) {
            const auto l = czasy_.find(p.licznik), m = czasy_.find(p.mianownik);
            if (l != czasy_.end() && m != czasy_.end()) {
                std::printf("ratio %-28s / %-24s = %7.3f  (%s)\n", p.licznik.c_str(),
                            p.mianownik.c_str(), l->second / m->second, p.opis.c_str());
            }
        }
    }

private:
    std::map<std::string, double> czasy_;
    std::map<std::string, double> liczniki_;
};

} // namespace

#define PARA(nazwa, x, powtorzenia_petli)                                                      \
    BENCHMARK_CAPTURE(BM_petla, nazwa, x)->Unit(benchmark::kMillisecond)->Iterations(powtorzenia_petli); \
    BENCHMARK_CAPTURE(BM_suma, nazwa, x)->Unit(benchmark::kMillisecond)

PARA(1e7, 1e7L, 5);
PARA(1e8, 1e8L, 2);
PARA(1e9, 1e9L, 1);
PARA(2e9, 2e9L, 1);
PARA(3e9, 3e9L, 1);
PARA(4.2e9, 4.2e9L, 1);
PARA(1e10, 1e10L, 1);
PARA(1e8+0.5, 1e8L + 0.5L, 2);
PARA(1e9+0.25, 1e9L + 0.25L, 1);
PARA(123456789.123, static_cast<long double>(123456789.123), 2);  // the count as typed: a double
// Full counts far up, which only the plateaus make quick: in units of P.
BENCHMARK_CAPTURE(BM_suma, 1e11, 1e11L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma, 1e12, 1e12L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma, 1e13, 1e13L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma, 1e15, 1e15L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma, 1e18, 1e18L)->Unit(benchmark::kMillisecond);
// The largest double below 2^64.
BENCHMARK_CAPTURE(BM_suma, 2^64-2048, 18446744073709549568.0L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma, 1e13+0.5, 1e13L + 0.5L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma, 1e15+0.25, 1e15L + 0.25L)->Unit(benchmark::kMillisecond);
// The slowest count found, in whole-process runs: 2^52 - 0.5.
BENCHMARK_CAPTURE(BM_suma, 4503599627370495.5, 4503599627370495.5L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_petla_od, 1e11, 100'000'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_dalej_od, 1e11, 100'000'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_petla_od, 1e12, 1'000'000'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_dalej_od, 1e12, 1'000'000'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma_jadra, 1e9_avx512, 1e9L, "avx512")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma_jadra, 1e9_avx2, 1e9L, "avx2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma_jadra, 1e8_sse2, 1e8L, "sse2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma_jadra, 1e9_sse2, 1e9L, "sse2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma_jadra, 4.2e9_sse2, 4.2e9L, "sse2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma_jadra, 1e9_skalarne, 1e9L, "skalarne")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_wyraz_x87, whole, false);
BENCHMARK_CAPTURE(BM_wyraz_modelu, whole, false);
BENCHMARK_CAPTURE(BM_wyraz_dzialaniami, whole, false);
BENCHMARK_CAPTURE(BM_wyraz_x87, fractional, true);
BENCHMARK_CAPTURE(BM_wyraz_modelu, fractional, true);
BENCHMARK_CAPTURE(BM_krok_x87, whole, false);
BENCHMARK_CAPTURE(BM_krok_modelu, whole, false);
BENCHMARK_CAPTURE(BM_krok_x87, fractional, true);
BENCHMARK_CAPTURE(BM_krok_modelu, fractional, true);
BENCHMARK_CAPTURE(BM_suma_z_postepem, 1e8+0.5, 1e8L + 0.5L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma_z_postepem, 1e9, 1e9L)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_jeden_raport)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_marsz)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_bloki_wyraz, avx512, "avx512")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_bloki_wyraz, avx2, "avx2")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_bloki_wyraz, sse2, "sse2")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_bloki_wyraz, skalarne, "skalarne")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_plaskowyze_poziom)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (const std::string uwaga = uwaga_o_emulacji(); !uwaga.empty()) {
        std::fprintf(stderr, "%s\n", uwaga.c_str());
        benchmark::AddCustomContext("uwaga", uwaga);
    }
    Raport raport;
    benchmark::RunSpecifiedBenchmarks(&raport);
    benchmark::Shutdown();
    return 0;
}
