#include "platform/reading_pass.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace qmon::platform {
namespace {

// A sensor whose every reading differs from the one before, so a reading answered from the
// cache is told apart from one taken anew.
struct Sensor {
    int next = 0;
    int Read() { return ++next; }
};

TEST(ReadingPass, AReadingServesTheRestOfItsPassOnly) {
    Sensor sensor;
    PassCache<int> cache;
    auto get = [&] { return cache.Get([&] { return sensor.Read(); }); };

    EXPECT_EQ(ReadingPass::Current(), 0u);
    EXPECT_EQ(get(), 1); // outside a pass every question reads
    EXPECT_EQ(get(), 2);
    {
        const ReadingPass pass;
        EXPECT_NE(ReadingPass::Current(), 0u);
        EXPECT_EQ(get(), 3);
        EXPECT_EQ(get(), 3);
        {
            const ReadingPass inner; // joins the open pass
            EXPECT_EQ(get(), 3);
        }
        EXPECT_NE(ReadingPass::Current(), 0u);
        cache.Forget(); // after a write the pass reads again
        EXPECT_EQ(get(), 4);
        EXPECT_EQ(get(), 4);

        // Another thread's pass reads for itself and does not disturb this one's reading.
        int other = 0;
        std::thread([&] {
            const ReadingPass theirs;
            other = get();
        }).join();
        EXPECT_EQ(other, 5);
    }
    EXPECT_EQ(ReadingPass::Current(), 0u);
    {
        const ReadingPass next; // a new tick: a new reading
        EXPECT_EQ(get(), 6);
        EXPECT_EQ(get(), 6);
    }
    EXPECT_EQ(get(), 7);
}

TEST(ReadingPass, AFailedReadingIsNotKept) {
    PassCache<int> cache;
    const ReadingPass pass;
    EXPECT_THROW(cache.Get([]() -> int { throw std::runtime_error("bus error"); }),
                 std::runtime_error);
    EXPECT_EQ(cache.Get([] { return 42; }), 42);
    EXPECT_EQ(cache.Get([] { return 43; }), 42);
}

} // namespace
} // namespace qmon::platform
