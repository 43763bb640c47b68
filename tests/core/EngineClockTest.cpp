/*
 * Drives the engine's clock through advance(), runUntil() and run(), and checks when a run stops,
 * how long its idle loop sleeps and how soon network answers are handled. The first two tests use
 * the default config; the other two use ClockMode::Real with a renderer and, in the last, a
 * transport written for the test. The engine takes ownership of both, so a test keeps a reference
 * into the renderer and reads from it what the loop did. Runs are ended from inside a callback by
 * quit(), whose argument comes back from run().
 */
#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/net/Transport.hpp"
#include "platform/render/Renderer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wk {
namespace {

TEST(EngineClock, RunUntilGivesUpExactlyAtItsLimitFromAnyStartTime)
{
    Engine engine{EngineConfig{}};
    // Each pass moves the clock four frames on, one by advance() and three by runUntil(), so the
    // limit is tried from twelve start times whose sums may round differently.
    for (int frames = 0; frames < 12; ++frames) {
        engine.advance(Engine::kFrameMs);
        double start = engine.now();
        int checks = 0;
        // A run that never stopped would end here, after far more checks than frames fit in the limit.
        bool done = engine.runUntil([&] { return ++checks > 100; }, Engine::kFrameMs * 3);
        EXPECT_FALSE(done) << "from " << start;
        EXPECT_DOUBLE_EQ(engine.now(), start + Engine::kFrameMs * 3) << "from " << start;
    }
}

TEST(EngineClock, RunUntilStopsAsSoonAsDoneHolds)
{
    Engine engine{EngineConfig{}};
    bool fired = false;
    engine.timers().after(engine.scope(), 100, [&] { fired = true; });
    EXPECT_TRUE(engine.runUntil([&] { return fired; }, 1000));
    // The timer fires in the first frame at or after 100, so the clock must stand less than one
    // frame past it.
    EXPECT_GE(engine.now(), 100);
    EXPECT_LT(engine.now(), 100 + Engine::kFrameMs);
}

// Asked to sleep until input, it notes for how long and what the engine would wake for, and returns at
// once: the engine's own frame pacing still moves its clock on.
class NapRecorder final : public Renderer {
public:
    struct Nap {
        double timeoutMs;
        double nowMs;
        // Empty when the engine has nothing set to wake for.
        std::optional<double> wakeMs;
    };

    explicit NapRecorder(const Engine& engine)
        : m_engine(engine)
    {}

    // Once a frame.
    bool pumpEvents(InputDispatcher&) override
    {
        ++frames;
        return true;
    }
    bool waitForInput(double timeoutMs) override
    {
        // The clock and the next wake time are read at the moment of the sleep, so the timeout can
        // be compared with the gap between them.
        naps.push_back({timeoutMs, m_engine.now(), m_engine.nextWakeMs()});
        return true;
    }
    void render(const Group&, const Group&) override {}
    bool screenshot(const std::filesystem::path&) override { return false; }
    bool capture(const DisplayObject&, int, int, const std::filesystem::path&) override { return false; }

    std::vector<Nap> naps;
    int frames = 0;

private:
    const Engine& m_engine;
};

TEST(EngineClock, AnIdleRunSleepsUntilTheNextTimerAndNoLonger)
{
    Engine engine{EngineConfig{ClockMode::Real, {}, {}}};
    auto recorder = std::make_unique<NapRecorder>(engine);
    // Taken before the move: only the pointer changes hands, so the recorder keeps its address and
    // this stays valid while the engine holds it.
    const std::vector<NapRecorder::Nap>& naps = recorder->naps;
    engine.setRenderer(std::move(recorder));
    // Both due times are worked out from the now() that the timers below start from. The exact
    // comparison at the end relies on the clock standing still between these lines.
    double first = engine.now() + 40;
    double second = engine.now() + 90;
    int fired = 0;
    engine.timers().after(engine.scope(), 40, [&] { ++fired; });
    engine.timers().after(engine.scope(), 90, [&] {
        ++fired;
        engine.quit(3);
    });

    EXPECT_EQ(engine.run(), 3);
    EXPECT_EQ(fired, 2);
    ASSERT_FALSE(naps.empty()) << "nothing moved, yet the loop never slept";
    for (const NapRecorder::Nap& nap : naps) {
        // A loop that missed the timers would sleep until input.
        ASSERT_TRUE(nap.wakeMs) << "at " << nap.nowMs << " the loop slept with timers set";
        // Up to the first timer the loop must aim at it, from then on at the second. Counted from
        // a start of 0, a nap at 20 aims at 40 and a nap at 50 aims at 90.
        EXPECT_DOUBLE_EQ(*nap.wakeMs, nap.nowMs < first ? first : second) << "at " << nap.nowMs;
        // A nap may be shorter than the gap to the next timer, but not longer.
        EXPECT_LE(nap.timeoutMs, *nap.wakeMs - nap.nowMs) << "at " << nap.nowMs << " it slept past the timer";
    }
}

// Answers come as a socket's would: news while the loop waits on the network, or else at the poll after.
class SocketLikeTransport final : public Transport {
public:
    RequestId send(Owner&, HttpRequest request, Completion done) override
    {
        m_pending.push_back(Pending{std::move(request.url), std::move(done), false});
        return m_pending.size();
    }
    RequestId download(Owner&, HttpRequest, std::filesystem::path, Completion) override { return 0; }
    void cancel(RequestId) override {}
    std::size_t pendingCount() const override { return m_pending.size(); }
    // Returns at once instead of blocking, and marks whatever is pending so that the next poll()
    // delivers it.
    void waitForActivity(double) override
    {
        for (auto& request : m_pending)
            request.arrived = true;
    }
    void poll(double) override
    {
        // Answers are moved out first and delivered after the erase, because a completion may call
        // send(), which would grow m_pending while erase_if is still walking it.
        std::vector<Pending> due;
        std::erase_if(m_pending, [&](Pending& request) {
            // Without a wait in between, a request's first poll only marks it and the second one
            // delivers it.
            if (!request.arrived) {
                request.arrived = true;
                return false;
            }
            due.push_back(std::move(request));
            return true;
        });
        // The URL comes back as the body, so the test can read which step was answered.
        for (auto& request : due)
            request.done(HttpResponse{200, request.url});
    }
    std::optional<HttpResponse> blockingGet(const std::string&, int) override { return std::nullopt; }

private:
    struct Pending {
        std::string url;
        Completion done;
        bool arrived;
    };
    std::vector<Pending> m_pending;
};

TEST(EngineClock, AChainOfRequestsMovesOnAsEachAnswerLandsNotOnceAFrame)
{
    Engine engine{EngineConfig{ClockMode::Real, {}, {}}};
    auto recorder = std::make_unique<NapRecorder>(engine);
    const int& frames = recorder->frames;
    engine.setRenderer(std::move(recorder));
    engine.setTransport(std::make_unique<SocketLikeTransport>());
    constexpr int kChain = 5;
    std::vector<std::string> answered;
    // A named std::function lets the completion call ask again for the next step. It is captured
    // by reference, so it has to outlive run(); step is copied, since the call that received it
    // has returned by the time the answer lands.
    std::function<void(int)> ask = [&](int step) {
        engine.transport().send(engine.scope(), HttpRequest{HttpRequest::Method::Get, "step" + std::to_string(step)},
                                [&, step](const HttpResponse& response) {
                                    answered.push_back(response.body);
                                    if (step + 1 < kChain)
                                        ask(step + 1);
                                    else
                                        engine.quit(0);
                                });
    };
    ask(0);
    EXPECT_EQ(engine.run(), 0);
    EXPECT_EQ(answered, (std::vector<std::string>{"step0", "step1", "step2", "step3", "step4"}));
    // Answered once a frame, the chain would take a frame or two per request.
    EXPECT_LE(frames, 2);
}

} // namespace
} // namespace wk
