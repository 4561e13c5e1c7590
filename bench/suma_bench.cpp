// Timings of the series. Run on demand: build/bench/suma_bench
//
// Pairs of benchmarks that differ in one thing print their ratio at the end.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "blocks/kernels/choice.h"
#include "blocks/kernels/kernels.h"
#include "extended/extended.h"
#include "extended/steps.h"
#include "ground/parallel.h"
#include "plateaus/plateaus.h"
#include "series/route.h"
#include "series/sum_from.h"
#include "series/suma.h"
#include "step_model/polynomial.h"
#include "step_model/terms.h"
#include "support/reference_loop.h"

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
std::string emulation_note() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    const auto wine_version =
        ntdll == nullptr
            ? nullptr
            : reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    if (wine_version == nullptr) {
        return "";
    }
    const std::string wine = std::string("Wine ") + wine_version();
    char state[16] = "";
    if (std::FILE* f = std::fopen("Z:\\proc\\sys\\fs\\binfmt_misc\\qemu-i386", "r")) {
        static_cast<void>(std::fgets(state, sizeof state, f));
        std::fclose(f);
    }
    if (std::string(state).rfind("enabled", 0) == 0) {
        return "EMULATED: " + wine +
               " on QEMU's user-mode emulator; these timings say nothing "
               "about real hardware";
    }
    return "under " + wine + ", not Windows: these timings are Wine's on this host";
#else
    return "";
#endif
}

// A hook that does what the console's does on every report, without drawing:
// reads the clock and works out the share done.
struct ProgressReceiver {
    double fraction = 0;
    std::chrono::steady_clock::time_point last_drawn;
    Progress progress = [this](std::uint64_t done, std::uint64_t total) {
        last_drawn = std::chrono::steady_clock::now();
        fraction = static_cast<double>(done) / static_cast<double>(total);
    };
};

void BM_suma_with_progress(benchmark::State& state, long double x) {
    ProgressReceiver o;
    for (auto _ : state) {
        benchmark::DoNotOptimize(suma(x, o.progress));
    }
    benchmark::DoNotOptimize(o.fraction);
}

// One report alone. A series reports once a block of 2^16 terms, once 2^20
// plain steps, and among the plateaus once a binade or a part of one: some
// thousands of times in all. So this bounds what progress can
// cost well below what the pairs above can resolve.
void BM_one_report(benchmark::State& state) {
    ProgressReceiver o;
    std::uint64_t i = 0;
    for (auto _ : state) {
        o.progress(++i, std::uint64_t{1} << 40);
    }
    benchmark::DoNotOptimize(o.fraction);
}

void BM_suma(benchmark::State& state, long double x) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(suma(x));
    }
}

// The kernels of one instruction set, whether or not the processor's own
// choice would take them; none (the benchmark skipped) where it lacks the
// instructions.
const Kernels* kernels_named(benchmark::State& state, const char* name) {
    for (const Kernels* set : processor_kernels()) {
        if (std::string(set->name) == name) {
            return set;
        }
    }
    state.SkipWithError("this processor lacks the instructions");
    return nullptr;
}

// suma with the kernels of one instruction set.
void BM_suma_kernels(benchmark::State& state, long double x, const char* name) {
    const Kernels* set = kernels_named(state, name);
    if (set == nullptr) {
        return;
    }
    const ForcedKernels forced(set);
    for (auto _ : state) {
        benchmark::DoNotOptimize(suma(x));
    }
}

// One term and one step, by the x87 unit and by its model in integers
// (extended/extended.h), per call: what the model costs where there is no unit.
// Whole arguments past 2^32, where every operation of the term rounds, and
// arguments with a fraction; the steps chained through the sum, as the series
// runs them.
constexpr std::size_t argument_count = 4096;  // in turn, a power of two

std::vector<long double> arguments(bool fractional) {
    std::vector<long double> a(argument_count);
    for (std::size_t i = 0; i < argument_count; ++i) {
        a[i] = 12'345'678'901.0L + static_cast<long double>(i) * 977 + (fractional ? 0.375L : 0.0L);
    }
    return a;
}

std::vector<Extended> model_arguments(bool fractional) {
    const std::vector<long double> a = arguments(fractional);
    return {a.begin(), a.end()};
}

void BM_x87_term(benchmark::State& state, bool fractional) {
    const std::vector<long double> a = arguments(fractional);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference_term(a[i]));
        i = (i + 1) & (argument_count - 1);
    }
}

void BM_model_term(benchmark::State& state, bool fractional) {
    const std::vector<Extended> a = model_arguments(fractional);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model::term(a[i]));
        i = (i + 1) & (argument_count - 1);
    }
}

// The term by the model's operators, without its quick path.
void BM_term_by_operators(benchmark::State& state, bool fractional) {
    const std::vector<Extended> a = model_arguments(fractional);
    std::size_t i = 0;
    using namespace model;  // the model's own operators, as its tests take them
    for (auto _ : state) {
        const Extended x = a[i];
        benchmark::DoNotOptimize((x * x) * 3 - (x + x));
        i = (i + 1) & (argument_count - 1);
    }
}

void BM_x87_step(benchmark::State& state, bool fractional) {
    const std::vector<long double> a = arguments(fractional);
    std::size_t i = 0;
    double s = 1e25;
    for (auto _ : state) {
        s = reference_loop(s, a[i], 1);
        benchmark::DoNotOptimize(s);
        i = (i + 1) & (argument_count - 1);
    }
}

void BM_model_step(benchmark::State& state, bool fractional) {
    const std::vector<Extended> a = model_arguments(fractional);
    std::size_t i = 0;
    double s = 1e25;
    for (auto _ : state) {
        s = model::step(s, a[i]);
        benchmark::DoNotOptimize(s);
        i = (i + 1) & (argument_count - 1);
    }
}

// The plain bottom-up extended loop, one chain of roundings per term.
void BM_plain_loop(benchmark::State& state, long double x) {
    const auto n = static_cast<std::uint64_t>(x);
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference_loop(0, x - static_cast<long double>(n - 1), n));
    }
}

// 2^30 terms from far up, from a partial sum such as the series reaches there
// (the closed form), by the plain loop and by the fast evaluation.

void BM_plain_loop_from(benchmark::State& state, u64 a) {
    const u64 n = u64{1} << 30;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference_loop(sum_before(a), static_cast<long double>(a), n));
    }
}

void BM_sum_from(benchmark::State& state, u64 a) {
    const u64 n = u64{1} << 30;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sum_from(sum_before(a), a, n, Progress{}));
    }
}

// The walk of the plateaus alone, on one core (no binade mapped on all
// cores), from 3e9, where the route hands the terms to it, over 2^35 terms:
// its cost per level of the sum's binades that the terms pass, as the route
// estimates them (series/route.h's estimated_levels).
double levels(double s, u64 a, u64 n) {
    return estimated_levels(s, a, 0, n, Fraction{});
}

void BM_walk(benchmark::State& state) {
    const u64 a = 3'000'000'000, n = u64{1} << 35;
    const double s = sum_before(a);
    {
        const ForcedCores one(1);
        for (auto _ : state) {
            benchmark::DoNotOptimize(sum_by_plateaus(s, a, n, {}));
        }
    }
    using benchmark::Counter;
    state.counters["s_per_level"] = Counter(levels(s, a, n), Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// The two integer ways side by side where the route chooses between them:
// 2^30 terms from 1e9, by the blocks of each kernel set (forced: the route
// would take the plateaus there with some sets), and by the plateaus, all on
// every core, as the route runs them. Per term of the blocks and per level
// of the plateaus: their ratio is what the route weighs (series/route.h).
// The terms stay below 2.4e9, in the blocks' exact form, where the route
// takes the blocks. (Until 2026-12-19 the stretch began at 1.5e9 and passed
// into a form since removed.)
constexpr u64 weight_start = 1'000'000'000, weight_terms = u64{1} << 30;
static_assert(weight_start + weight_terms <= last_whole_argument);

void BM_blocks_term(benchmark::State& state, const char* name) {
    const Kernels* set = kernels_named(state, name);
    if (set == nullptr) {
        return;
    }
    u64 stepped = 0;
    {
        const ForcedKernels forced(set);
        const ForcedBlocks blocks_only;
        const double s = sum_before(weight_start);
        for (auto _ : state) {
            benchmark::DoNotOptimize(sum_from(s, weight_start, weight_terms, Progress{}));
        }
        // Once more, untimed, counting the terms that the vector kernels take
        // one by one, in the groups of the pieces they cannot settle (the
        // scalar kernels take every term so, and count none).
        count_stepped_terms(true);
        benchmark::DoNotOptimize(sum_from(s, weight_start, weight_terms, Progress{}));
        stepped = count_stepped_terms(false);
    }
    state.counters["s_per_term"] = benchmark::Counter(
        static_cast<double>(weight_terms), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["stepped_share"] = static_cast<double>(stepped) / static_cast<double>(weight_terms);
}

void BM_plateaus_level(benchmark::State& state) {
    const double s = sum_before(weight_start);
    for (auto _ : state) {
        benchmark::DoNotOptimize(sum_by_plateaus(s, weight_start, weight_terms, {}));
    }
    state.counters["s_per_level"] =
        benchmark::Counter(levels(s, weight_start, weight_terms),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Each pair: {numerator, denominator, what the ratio means}.
struct Pair {
    std::string numerator, denominator, describe;
};

const std::vector<Pair> pairs = {
    {"plain_loop/1e7", "suma/1e7", "speed-up over the plain loop, 1e7"},
    {"plain_loop/1e8", "suma/1e8", "speed-up over the plain loop, 1e8"},
    {"plain_loop/1e9", "suma/1e9", "speed-up over the plain loop, 1e9"},
    {"plain_loop/2e9", "suma/2e9", "speed-up over the plain loop, 2e9"},
    {"plain_loop/3e9", "suma/3e9", "speed-up over the plain loop, 3e9"},
    {"plain_loop/4.2e9", "suma/4.2e9", "speed-up over the plain loop, 4.2e9"},
    {"plain_loop/1e10", "suma/1e10", "speed-up over the plain loop, 1e10"},
    {"plain_loop_from/1e11", "sum_from/1e11", "speed-up over the plain loop, 2^30 terms from 1e11"},
    {"plain_loop_from/1e12", "sum_from/1e12", "speed-up over the plain loop, 2^30 terms from 1e12"},
    {"plain_loop/1e8+0.5", "suma/1e8+0.5", "speed-up over the plain loop, 1e8+0.5"},
    {"plain_loop/1e9+0.25", "suma/1e9+0.25", "speed-up over the plain loop, 1e9+0.25"},
    {"plain_loop/123456789.123", "suma/123456789.123", "speed-up over the plain loop, 123456789.123"},
    {"suma_kernels/1e9_avx2", "suma_kernels/1e9_avx512", "AVX-512 kernels over AVX2 ones, 1e9"},
    {"plain_loop/1e9", "suma_kernels/1e9_avx2", "speed-up with the AVX2 kernels, 1e9"},
    {"plain_loop/1e8", "suma_kernels/1e8_sse2", "speed-up with the SSE2 kernels, 1e8"},
    {"plain_loop/1e9", "suma_kernels/1e9_sse2", "speed-up with the SSE2 kernels, 1e9"},
    {"plain_loop/4.2e9", "suma_kernels/4.2e9_sse2", "speed-up with the SSE2 kernels, 4.2e9"},
    {"plain_loop/1e9", "suma_kernels/1e9_scalar", "speed-up with the scalar kernels, 1e9"},
    {"model_term/whole", "x87_term/whole", "a term, whole: the model over the x87 unit"},
    {"model_term/fractional", "x87_term/fractional", "a term, fractional: the model over the x87 unit"},
    {"term_by_operators/whole", "model_term/whole", "a term by the model's operators over its quick path"},
    {"model_step/whole", "x87_step/whole", "a step, whole: the model over the x87 unit"},
    {"model_step/fractional", "x87_step/fractional", "a step, fractional: the model over the x87 unit"},
    {"suma_with_progress/1e8+0.5", "suma/1e8+0.5", "cost of progress reports, fractional 1e8"},
    {"suma_with_progress/1e9", "suma/1e9", "cost of progress reports, whole 1e9"},
};

// Whole series in units of P, the plain loop over 1e8 terms (plain_loop/1e8) timed
// in the same process: what a user waits for any count.
const std::vector<std::string> in_units_of_P = {
    "suma/4.2e9",
    "suma/1e10",
    "suma/1e11",
    "suma/1e12",
    "suma/1e13",
    "suma/1e15",
    "suma/1e18",
    "suma/2^64-2048",
    "suma/1e13+0.5",
    "suma/1e15+0.25",
    "suma/4503599627370495.5",
};

// "BM_suma/1e8/iterations:3" -> "suma/1e8", "BM_x/y/real_time" -> "x/y"
std::string name(std::string full_name) {
    if (full_name.rfind("BM_", 0) == 0) {
        full_name.erase(0, 3);
    }
    full_name = full_name.substr(0, full_name.find("/iterations:"));
    return full_name.substr(0, full_name.find("/real_time"));
}

// The console table, then the ratio of each pair. With --benchmark_repetitions
// the ratios are of the medians.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const std::string key = name(run.run_name.str());
            for (const auto& [what, counter] : run.counters) {
                if (what.rfind("s_per_", 0) == 0 &&
                    (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median")) {
                    counters_[key + " " + what.substr(6)] = counter.value;
                }
            }
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    times_[key] = run.GetAdjustedRealTime();
                }
            } else {
                times_.try_emplace(key, run.GetAdjustedRealTime());
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // The cost of reporting, bounded from one report's time.
        const auto report = times_.find("one_report");
        for (const auto& [n, series_name] : {std::pair{1e8, "suma/1e8+0.5"}, std::pair{1e9, "suma/1e9"}}) {
            const auto series_time = times_.find(series_name);
            if (report != times_.end() && series_time != times_.end()) {
                // Times are in each benchmark's own unit: the report in ns, the sums in ms.
                const double share = report->second * 1e-9 * (n / 65536.0) / (series_time->second * 1e-3);
                std::printf("progress reports cost at most %.4f%% of %s\n", 100 * share, series_name);
            }
        }
        if (const auto walk = counters_.find("walk level"); walk != counters_.end()) {
            std::printf("the walk alone: %.2f ns a level (one core, from 3e9 over 2^35 terms)\n", walk->second * 1e9);
        }
        // What the route weighs: block terms in the time of one level.
        if (const auto level = counters_.find("plateaus_level level"); level != counters_.end()) {
            for (const auto& [what, seconds] : counters_) {
                if (what.rfind("blocks_term/", 0) == 0) {
                    std::printf(
                        "%-28s = %6.3f ns a term; %6.1f terms in the time of a level of the plateaus "
                        "(%.2f ns; from 1e9, all cores)\n",
                        what.c_str(), seconds * 1e9, level->second / seconds, level->second * 1e9);
                }
            }
        }
        if (const auto plain_loop_time = times_.find("plain_loop/1e8"); plain_loop_time != times_.end()) {
            for (const std::string& n : in_units_of_P) {
                if (const auto series_time = times_.find(n); series_time != times_.end()) {
                    std::printf("%-24s = %6.2f P  (P: the plain loop over 1e8 terms)\n", n.c_str(),
                                series_time->second / plain_loop_time->second);
                }
            }
        }
        for (const Pair& pair : pairs) {
            const auto numerator = times_.find(pair.numerator), denominator = times_.find(pair.denominator);
            if (numerator != times_.end() && denominator != times_.end()) {
                std::printf("ratio %-28s / %-24s = %7.3f  (%s)\n", pair.numerator.c_str(), pair.denominator.c_str(),
                            numerator->second / denominator->second, pair.describe.c_str());
            }
        }
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> counters_;
};

}  // namespace

#define PAIR(name, x, loop_repetitions)                                                                     \
    BENCHMARK_CAPTURE(BM_plain_loop, name, x)->Unit(benchmark::kMillisecond)->Iterations(loop_repetitions); \
    BENCHMARK_CAPTURE(BM_suma, name, x)->Unit(benchmark::kMillisecond)

PAIR(1e7, 1e7L, 5);
PAIR(1e8, 1e8L, 2);
PAIR(1e9, 1e9L, 1);
PAIR(2e9, 2e9L, 1);
PAIR(3e9, 3e9L, 1);
PAIR(4.2e9, 4.2e9L, 1);
PAIR(1e10, 1e10L, 1);
PAIR(1e8 + 0.5, 1e8L + 0.5L, 2);
PAIR(1e9 + 0.25, 1e9L + 0.25L, 1);
PAIR(123456789.123, static_cast<long double>(123456789.123), 2);  // the count as typed: a double
// Full counts far up, which only the plateaus make quick: in units of P.
BENCHMARK_CAPTURE(BM_suma, 1e11, 1e11L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma, 1e12, 1e12L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma, 1e13, 1e13L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma, 1e15, 1e15L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma, 1e18, 1e18L)->Unit(benchmark::kMillisecond);
// The largest double below 2^64.
BENCHMARK_CAPTURE(BM_suma, 2 ^ 64 - 2048, 18446744073709549568.0L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma, 1e13 + 0.5, 1e13L + 0.5L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma, 1e15 + 0.25, 1e15L + 0.25L)->Unit(benchmark::kMillisecond);
// The slowest count found, in whole-process runs: 2^52 - 0.5.
BENCHMARK_CAPTURE(BM_suma, 4503599627370495.5, 4503599627370495.5L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_plain_loop_from, 1e11, 100'000'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_sum_from, 1e11, 100'000'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_plain_loop_from, 1e12, 1'000'000'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_sum_from, 1e12, 1'000'000'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma_kernels, 1e9_avx512, 1e9L, "avx512")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma_kernels, 1e9_avx2, 1e9L, "avx2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma_kernels, 1e8_sse2, 1e8L, "sse2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma_kernels, 1e9_sse2, 1e9L, "sse2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma_kernels, 4.2e9_sse2, 4.2e9L, "sse2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma_kernels, 1e9_scalar, 1e9L, "scalar")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_x87_term, whole, false);
BENCHMARK_CAPTURE(BM_model_term, whole, false);
BENCHMARK_CAPTURE(BM_term_by_operators, whole, false);
BENCHMARK_CAPTURE(BM_x87_term, fractional, true);
BENCHMARK_CAPTURE(BM_model_term, fractional, true);
BENCHMARK_CAPTURE(BM_x87_step, whole, false);
BENCHMARK_CAPTURE(BM_model_step, whole, false);
BENCHMARK_CAPTURE(BM_x87_step, fractional, true);
BENCHMARK_CAPTURE(BM_model_step, fractional, true);
BENCHMARK_CAPTURE(BM_suma_with_progress, 1e8 + 0.5, 1e8L + 0.5L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_suma_with_progress, 1e9, 1e9L)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_one_report)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_walk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_blocks_term, avx512, "avx512")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_blocks_term, avx2, "avx2")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_blocks_term, sse2, "sse2")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_blocks_term, scalar, "scalar")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_plateaus_level)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (const std::string note = emulation_note(); !note.empty()) {
        std::fprintf(stderr, "%s\n", note.c_str());
        benchmark::AddCustomContext("note", note);
    }
    RatioReporter report;
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
