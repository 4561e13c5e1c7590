// Work on all cores: every task once, progress from the calling thread only and
// never going back, and the x87 unit in every thread at the series' own word.

#include "watki.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "slowo_x87.h"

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

// The forced count of cores holds: with one, every task runs on the calling
// thread; with more, so many threads at most take part.
TEST(Watki, WymuszoneRdzenie) {
    for (unsigned n : {1u, 2u, 5u}) {
        wymus_rdzenie(n);
        EXPECT_EQ(rdzenie(), n);
        std::mutex m;
        std::set<std::thread::id> watki;
        rownolegle(
            200,
            [&](std::size_t) -> std::uint64_t {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                const std::lock_guard<std::mutex> l(m);
                watki.insert(std::this_thread::get_id());
                return 1;
            },
            {});
        EXPECT_LE(watki.size(), n);
        if (n == 1) {
            EXPECT_EQ(watki, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
    wymus_rdzenie(0);
    EXPECT_GE(rdzenie(), 1u);
}

// An exception from a task, on any thread, or from the report comes out of
// rownolegle once every thread is done, and tasks stop being handed out
// once it reaches rownolegle: of the 995 left, only those the other threads
// take while it unwinds (a few, each task taking 2 ms) start after it.
TEST(Watki, WyjatekWychodziPoZakonczeniuWatkow) {
    const unsigned watkow = 3;
    wymus_rdzenie(watkow);
    for (bool z_raportu : {false, true}) {
        std::atomic<bool> rzucony{false};
        std::atomic<int> po_wyjatku{0};
        bool zlapany = false;
        try {
            rownolegle(
                1000,
                [&](std::size_t i) -> std::uint64_t {
                    po_wyjatku += rzucony.load() ? 1 : 0;
                    if (!z_raportu && i == 5) {
                        rzucony = true;
                        throw 5;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    return 1;
                },
                [&](std::uint64_t zrobione) {
                    if (z_raportu && zrobione >= 5) {
                        rzucony = true;
                        throw 5;
                    }
                });
        } catch (int) {
            zlapany = true;
        }
        EXPECT_TRUE(zlapany) << z_raportu;
        EXPECT_LT(po_wyjatku.load(), 200) << z_raportu;
    }
    wymus_rdzenie(0);
}

#if defined(SUMA_X86)
// Every task computes with the x87 unit at the series' own word, whatever the
// caller set and whatever a new thread starts with (on Windows, 53-bit
// precision); the caller's word comes back afterwards.
TEST(Watki, JednostkaX87WPelnejPrecyzji) {
    const unsigned pierwotne = slowo_x87();
    for (unsigned slowo : {0x027fu, 0x0c7fu, slowo_pelne}) {  // 53 bits; toward zero in 24 bits; the full word
        std::mutex m;
        std::set<unsigned> widziane;
        ustaw_slowo_x87(slowo);
        rownolegle(
            64,
            [&](std::size_t) -> std::uint64_t {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const std::lock_guard<std::mutex> l(m);
                widziane.insert(slowo_x87());
                return 1;
            },
            {});
        const unsigned po = slowo_x87();
        ustaw_slowo_x87(pierwotne);
        EXPECT_EQ(widziane, std::set<unsigned>{slowo_pelne}) << std::hex << slowo;
        EXPECT_EQ(po, slowo) << std::hex << "the caller's word is not back";
    }
}
#endif

} // namespace
