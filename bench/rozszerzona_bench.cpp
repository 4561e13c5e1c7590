// Timings of the integer model of extended arithmetic against the platform's
// own long double (the x87 unit on x86; elsewhere its software quad or plain
// double, which give other bits): the term and the step, per call. Run on
// demand: build/bench/rozszerzona_bench
//
// The terms are independent calls; the steps are chained through the sum, as
// the series runs them. The ratios of model to long double come at the end.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "krok.h"
#include "rozszerzona.h"

namespace {

constexpr std::size_t ile = 4096;  // arguments in turn, a power of two

// Whole arguments past 2^32, where every operation of the term rounds, and
// arguments with a fraction, as long series take them.
std::vector<long double> argumenty(bool ulamkowe) {
    std::vector<long double> a(ile);
    for (std::size_t i = 0; i < ile; ++i) {
        a[i] = 12'345'678'901.0L + static_cast<long double>(i) * 977 + (ulamkowe ? 0.375L : 0.0L);
    }
    return a;
}

std::vector<Rozszerzona> modelu(const std::vector<long double>& a) {
    return {a.begin(), a.end()};
}

void BM_wyraz_long_double(benchmark::State& stan, bool ulamkowe) {
    const std::vector<long double> a = argumenty(ulamkowe);
    std::size_t i = 0;
    for (auto _ : stan) {
        benchmark::DoNotOptimize(wyraz(a[i]));
        i = (i + 1) & (ile - 1);
    }
}

void BM_wyraz_model(benchmark::State& stan, bool ulamkowe) {
    const std::vector<Rozszerzona> a = modelu(argumenty(ulamkowe));
    std::size_t i = 0;
    for (auto _ : stan) {
        benchmark::DoNotOptimize(wyraz(a[i]));
        i = (i + 1) & (ile - 1);
    }
}

// The term by the operators, without the quick path: what the quick path saves.
void BM_wyraz_dzialaniami(benchmark::State& stan, bool ulamkowe) {
    const std::vector<Rozszerzona> a = modelu(argumenty(ulamkowe));
    std::size_t i = 0;
    for (auto _ : stan) {
        const Rozszerzona x = a[i];
        benchmark::DoNotOptimize((x * x) * 3 - (x + x));
        i = (i + 1) & (ile - 1);
    }
}

void BM_krok_long_double(benchmark::State& stan, bool ulamkowe) {
    const std::vector<long double> a = argumenty(ulamkowe);
    std::size_t i = 0;
    double s = 1e25;
    for (auto _ : stan) {
        s = krok(s, a[i]);
        benchmark::DoNotOptimize(s);
        i = (i + 1) & (ile - 1);
    }
}

void BM_krok_model(benchmark::State& stan, bool ulamkowe) {
    const std::vector<Rozszerzona> a = modelu(argumenty(ulamkowe));
    std::size_t i = 0;
    double s = 1e25;
    for (auto _ : stan) {
        s = krok(s, a[i]);
        benchmark::DoNotOptimize(s);
        i = (i + 1) & (ile - 1);
    }
}

// Each pair: {numerator, denominator, what the ratio means}.
struct Para {
    std::string licznik, mianownik, opis;
};

const std::vector<Para> pary = {
    {"wyraz_model/whole", "wyraz_long_double/whole", "term, whole arguments: model over long double"},
    {"wyraz_model/fractional", "wyraz_long_double/fractional", "term, fractional arguments: model over long double"},
    {"wyraz_dzialaniami/whole", "wyraz_model/whole", "term by the operators over the quick term"},
    {"krok_model/whole", "krok_long_double/whole", "step, whole arguments: model over long double"},
    {"krok_model/fractional", "krok_long_double/fractional", "step, fractional arguments: model over long double"},
};

// "BM_krok_model/whole" -> "krok_model/whole"
std::string nazwa(std::string pelna) {
    if (pelna.rfind("BM_", 0) == 0) {
        pelna.erase(0, 3);
    }
    return pelna;
}

// The console table, then the ratio of each pair. With --benchmark_repetitions
// the ratios are of the medians.
class Raport : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& przebiegi) override {
        ConsoleReporter::ReportRuns(przebiegi);
        for (const Run& r : przebiegi) {
            if (r.error_occurred) {
                continue;
            }
            const std::string klucz = nazwa(r.run_name.str());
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
        for (const Para& p : pary) {
            const auto l = czasy_.find(p.licznik), m = czasy_.find(p.mianownik);
            if (l != czasy_.end() && m != czasy_.end()) {
                std::printf("ratio %-24s / %-22s = %6.2f  (%s)\n", p.licznik.c_str(), p.mianownik.c_str(),
                            l->second / m->second, p.opis.c_str());
            }
        }
    }

private:
    std::map<std::string, double> czasy_;
};

} // namespace

BENCHMARK_CAPTURE(BM_wyraz_long_double, whole, false);
BENCHMARK_CAPTURE(BM_wyraz_model, whole, false);
BENCHMARK_CAPTURE(BM_wyraz_dzialaniami, whole, false);
BENCHMARK_CAPTURE(BM_wyraz_long_double, fractional, true);
BENCHMARK_CAPTURE(BM_wyraz_model, fractional, true);
BENCHMARK_CAPTURE(BM_krok_long_double, whole, false);
BENCHMARK_CAPTURE(BM_krok_model, whole, false);
BENCHMARK_CAPTURE(BM_krok_long_double, fractional, true);
BENCHMARK_CAPTURE(BM_krok_model, fractional, true);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Raport raport;
    benchmark::RunSpecifiedBenchmarks(&raport);
    benchmark::Shutdown();
    return 0;
}
