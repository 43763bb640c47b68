/*
 * Checks that work posted from another thread runs on the thread that called run(), that it ends
 * the idle loop's sleep, and that it is dropped once the engine is gone. A WorkPoster is taken
 * from the engine and may outlive it. The renderer's wait blocks on a condition variable, so the
 * loop goes on only if posting leads to wake().
 */
#include "platform/engine/Engine.hpp"
#include "platform/render/Renderer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace wk {
namespace {

// A window's wait for input that only wake() ends early; a wait that runs out its generous limit means
// nothing woke it.
class WakeableRenderer final : public Renderer {
public:
    bool pumpEvents(InputDispatcher&) override { return true; }
    bool waitForInput(double) override
    {
        std::unique_lock lock(m_mutex);
        // Set with the mutex held: a wake() that follows on seeing it cannot get the lock until
        // the wait has released it, so the signal is not lost.
        asleep = true;
        // Testing the count rather than the bare notification covers a wake() that came before the
        // wait, and ignores spurious wake-ups.
        if (!m_woken.wait_for(lock, std::chrono::seconds(30), [this] { return m_wakes > 0; }))
            sleptThrough = true;
        m_wakes = 0;
        asleep = false;
        return true;
    }
    void wake() override
    {
        std::lock_guard lock(m_mutex);
        ++m_wakes;
        m_woken.notify_all();
    }
    void render(const Group&, const Group&) override {}
    bool screenshot(const std::filesystem::path&) override { return false; }
    bool capture(const DisplayObject&, int, int, const std::filesystem::path&) override { return false; }

    // Atomic because the worker thread reads it without taking the mutex.
    std::atomic<bool> asleep{false};
    std::atomic<bool> sleptThrough{false};

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
    int m_wakes = 0;
};

TEST(PostedWork, RunsOnTheEventThreadAndEndsTheLoopsSleep)
{
    Engine engine{EngineConfig{ClockMode::Real, {}, {}}};
    auto renderer = std::make_unique<WakeableRenderer>();
    WakeableRenderer& window = *renderer;
    engine.setRenderer(std::move(renderer));
    std::thread::id ranOn;
    // The poster is moved into the thread's own closure, while window is a reference into the
    // engine, which stays alive until after the join.
    std::thread worker([&window, poster = engine.poster(), &ranOn, &engine] {
        // Posted while the idle loop sleeps, with nothing else to wake it.
        while (!window.asleep)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        poster.post([&] {
            ranOn = std::this_thread::get_id();
            engine.quit(5);
        });
    });
    // Only the posted work calls quit(5), so this value shows that it ran.
    EXPECT_EQ(engine.run(), 5);
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(window.sleptThrough) << "the posted work did not wake the loop";
}

TEST(PostedWork, WhatIsPostedOnceTheEngineHasGoneIsDropped)
{
    auto engine = std::make_unique<Engine>(EngineConfig{});
    WorkPoster poster = engine->poster();
    auto pending = std::make_shared<int>(0);
    poster.post([pending] {});
    engine.reset();
    // The queued closure held a second reference; a count of 1 means the closure itself was
    // destroyed, not merely left unrun.
    EXPECT_EQ(pending.use_count(), 1) << "work left when the engine went was kept";
    poster.post([pending] { ADD_FAILURE() << "ran after the engine had gone"; });
    EXPECT_EQ(pending.use_count(), 1);
}

} // namespace
} // namespace wk
