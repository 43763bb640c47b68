#include "seedservice/store/PgSingleFlight.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using seedservice::PgSingleFlight;

namespace {

// A gate the first build waits at, so the test decides when it lands.
struct Gate {
    std::promise<void> opened;
    std::shared_future<void> open = opened.get_future().share();
};

// Gives threads that have said they are about to ask the time to be waiting inside the call; generous,
// since a thread that got there only after the build landed would build again.
void letItWait() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

} // namespace

TEST(PgSingleFlight, CallersAtTheBuildsGenerationWaitForItAndOthersBuildTheirOwn)
{
    PgSingleFlight<int> lists;
    std::atomic<int> builds{0};
    Gate gate;
    std::atomic<bool> building{false};
    auto builder = std::async(std::launch::async, [&] {
        return lists.once("list", 7, [&] {
            ++builds;
            building = true;
            gate.open.wait();
            return std::make_shared<const int>(70);
        });
    });
    while (!building)
        std::this_thread::yield();
    std::atomic<int> asking{0};
    auto ask = [&](int64_t generation, int value) {
        return std::async(std::launch::async, [&, generation, value] {
            ++asking;
            return lists.once("list", generation, [&, value] {
                ++builds;
                return std::make_shared<const int>(value);
            });
        });
    };
    // The newer generation does not wait for the older build, nor hide it from a caller coming after.
    auto newer = ask(8, 80);
    EXPECT_EQ(*newer.get(), 80);
    auto same = ask(7, 71);
    while (asking < 2)
        std::this_thread::yield();
    letItWait();
    gate.opened.set_value();
    auto built = builder.get();
    EXPECT_EQ(*built, 70);
    EXPECT_EQ(same.get(), built) << "a caller at the same generation built the list again";
    EXPECT_EQ(builds.load(), 2);
}

TEST(PgSingleFlight, AFailedBuildIsToldToItsBuilderAndTheWaitersBuildAgain)
{
    PgSingleFlight<int> lists;
    Gate gate;
    std::atomic<bool> building{false};
    auto builder = std::async(std::launch::async, [&] {
        return lists.once("list", 1, [&]() -> std::shared_ptr<const int> {
            building = true;
            gate.open.wait();
            throw std::runtime_error("connection lost");
        });
    });
    while (!building)
        std::this_thread::yield();
    std::atomic<bool> asking{false};
    auto waiter = std::async(std::launch::async, [&] {
        asking = true;
        return lists.once("list", 1, [] { return std::make_shared<const int>(5); });
    });
    while (!asking)
        std::this_thread::yield();
    letItWait();
    gate.opened.set_value();
    EXPECT_THROW(builder.get(), std::runtime_error);
    EXPECT_EQ(*waiter.get(), 5);
}
