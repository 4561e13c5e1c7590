// Work on all cores: every task once, progress from the calling thread only and
// never going back, and the x87 unit in every thread set as in the caller.

#include "watki.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(Watki, KazdeZadanieRazIRaportyRosna) {
    const std::size_t ile = 1000;
    std::vector<std::atomic<int>> razy(ile);
    std::vector<std::uint64_t> raporty;
    const auto wolajacy = std::this_thread::get_id();
    bool obcy_raport = false;
    rownolegle(
        ile,
        [&](std::size_t i) -> std::uint64_t {
            ++razy[i];
            return i % 3;
        },
        [&](std::uint64_t zrobione) {
            obcy_raport |= std::this_thread::get_id() != wolajacy;
            raporty.push_back(zrobione);
        });
    for (std::size_t i = 0; i < ile; ++i) {
        ASSERT_EQ(razy[i].load(), 1) << i;
    }
    EXPECT_FALSE(obcy_raport);
    ASSERT_FALSE(raporty.empty());
    EXPECT_TRUE(std::is_sorted(raporty.begin(), raporty.end()));
    EXPECT_EQ(raporty.back(), 999u);  // the sum of i % 3 over 0 .. 999
}

#if defined(__i386__) || defined(__x86_64__)
// Every thread computes in the x87 unit as the caller does, whatever a new
// thread starts with (on Windows, 53-bit precision).
TEST(Watki, JednostkaX87JakUWolajacego) {
    const unsigned pierwotne = slowo_x87();
    const unsigned inne = (pierwotne & ~0x0300u) | 0x0200u;  // precision: 53 bits
    std::mutex m;
    std::set<unsigned> widziane;
    for (unsigned slowo : {pierwotne, inne}) {
        ustaw_slowo_x87(slowo);
        widziane.clear();
        rownolegle(
            64,
            [&](std::size_t) -> std::uint64_t {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const std::lock_guard<std::mutex> l(m);
                widziane.insert(slowo_x87());
                return 1;
            },
            {});
        ustaw_slowo_x87(pierwotne);
        EXPECT_EQ(widziane, std::set<unsigned>{slowo}) << std::hex << slowo;
    }
}
#endif

} // namespace
