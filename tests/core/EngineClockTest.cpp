#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/net/Transport.hpp"
#include "platform/render/Renderer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wk {
namespace {

TEST(EngineClock, RunUntilGivesUpExactlyAtItsLimitFromAnyStartTime)
{
    Engine engine{EngineConfig{}};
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
    EXPECT_GE(engine.now(), 100);
    EXPECT_LT(engine.now(), 100 + Engine::kFrameMs);
}

TEST(EngineClock, AnIdleRunSleepsUntilTheNextTimerAndNoLonger)
{
    Engine engine{EngineConfig{ClockMode::Real, {}, {}}};
    std::vector<double> fired;
    engine.timers().after(engine.scope(), 40, [&] { fired.push_back(engine.now()); });
    engine.timers().after(engine.scope(), 90, [&] {
        fired.push_back(engine.now());
        engine.quit(3);
    });
    EXPECT_EQ(engine.run(), 3);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_GE(fired[0], 40);
    EXPECT_GE(fired[1], 90);
    // Nothing else is due, so a loop that missed the timers would have slept for a whole second.
    EXPECT_LT(fired[1], 600);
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
    void waitForActivity(double) override
    {
        for (auto& request : m_pending)
            request.arrived = true;
    }
    void poll(double) override
    {
        std::vector<Pending> due;
        std::erase_if(m_pending, [&](Pending& request) {
            if (!request.arrived) {
                request.arrived = true;
                return false;
            }
            due.push_back(std::move(request));
            return true;
        });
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

// Counts the frames the loop runs: it takes window input once each.
class FrameCounter final : public Renderer {
public:
    explicit FrameCounter(int& frames)
        : m_frames(frames)
    {}
    bool pumpEvents(InputDispatcher&) override
    {
        ++m_frames;
        return true;
    }
    void waitForInput(double) override {}
    void render(const Group&, const Group&) override {}
    bool screenshot(const std::filesystem::path&) override { return false; }
    bool capture(const DisplayObject&, int, int, const std::filesystem::path&) override { return false; }

private:
    int& m_frames;
};

TEST(EngineClock, AChainOfRequestsMovesOnAsEachAnswerLandsNotOnceAFrame)
{
    Engine engine{EngineConfig{ClockMode::Real, {}, {}}};
    int frames = 0;
    engine.setRenderer(std::make_unique<FrameCounter>(frames));
    engine.setTransport(std::make_unique<SocketLikeTransport>());
    constexpr int kChain = 5;
    std::vector<std::string> answered;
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
