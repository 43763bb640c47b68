/*
 * Checks that pending work dies with the object it was bound to, without its callback running. The
 * fixture gives each test a temporary folder, an engine on a virtual clock and a counter that a
 * screen's callbacks add to. A test opens the screen, removes it part-way and lets time run on to
 * see the counter stay at 0. This is tried with in-process answers, with answers due in the same
 * frame and over real sockets; the last test destroys a whole engine with requests pending.
 */
#include "platform/display/Rect.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/net/CurlTransport.hpp"
#include "platform/net/InProcessTransport.hpp"

#include "tests/net/LoopbackServer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

namespace wk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A screen with one of each kind of pending work: a timer, a transition, a request and a download.
struct Screen {
    // box is a child of group, so removing the group destroys both and leaves these pointers
    // dangling.
    Group* group;
    Rect* box;
};

class LifetimeProof : public testing::Test {
protected:
    LifetimeProof()
        : folder(fs::temp_directory_path() /
                 ("wk-lifetime-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~LifetimeProof() override { fs::remove_all(folder); }

    // The work is split between the group and its child, so removing the group must also release
    // what is bound to the box. All five callbacks share one counter.
    Screen openScreen(const std::string& requestUrl, const std::string& downloadUrl)
    {
        Group& group = engine.stage().add<Group>();
        Rect& box = group.add<Rect>(10, 10);
        engine.timers().after(box, 50, [this] { ++callbacks; });
        engine.timers().every(group, 20, Timers::kEndless, [this] { ++callbacks; });
        TransitionSpec transition;
        transition.x = 100;
        transition.durationMs = 100;
        transition.onComplete = [this] { ++callbacks; };
        engine.animator().start(box, transition);
        engine.transport().send(group, {HttpRequest::Method::Get, requestUrl, {}},
                                [this](const HttpResponse&) { ++callbacks; });
        engine.transport().download(box, downloadUrl, folder / "shot.jpg",
                                    [this](const HttpResponse&) { ++callbacks; });
        return {&group, &box};
    }

    void expectNothingPending()
    {
        EXPECT_EQ(engine.timers().pendingCount(), 0u);
        EXPECT_EQ(engine.animator().runningCount(), 0u);
        EXPECT_EQ(engine.transport().pendingCount(), 0u);
        EXPECT_EQ(engine.stage().boundCount(), 0u);
    }

    fs::path folder;
    Engine engine{EngineConfig{ClockMode::Virtual, {}, {}}};
    int callbacks = 0;
};

TEST_F(LifetimeProof, DestroyedScreenStopsAllItsWorkInProcess)
{
    auto transport = std::make_unique<InProcessTransport>([](const HttpRequest& request) {
        return HttpResponse{200, "answer to " + request.url, false};
    });
    auto& network = *transport;
    engine.setTransport(std::move(transport));

    auto screen = openScreen("http://s/comments", "http://s/shot.jpg");
    // Half the delay leaves both requests unanswered. It must also be too short for the 20 ms
    // repeating timer, since the counter is expected to be 0 at the end.
    engine.advance(InProcessTransport::kDefaultDelayMs / 2);
    EXPECT_EQ(network.pendingCount(), 2u);
    EXPECT_GT(screen.group->boundCount(), 0u);
    EXPECT_GT(screen.box->boundCount(), 0u);

    engine.stage().remove(*screen.group);
    expectNothingPending();
    engine.advance(1000);
    EXPECT_EQ(callbacks, 0);
    EXPECT_FALSE(fs::exists(folder / "shot.jpg"));
    EXPECT_FALSE(fs::exists(folder / "shot.jpg.part"));
    EXPECT_EQ(network.sent().size(), 2u) << "the requests went out; only their answers are dropped";
}

TEST_F(LifetimeProof, ScreenDestroyedByAnotherAnswerInTheSameFrameHearsNothing)
{
    auto transport = std::make_unique<InProcessTransport>([](const HttpRequest&) {
        return HttpResponse{200, "ok", false};
    });
    // Both answers fall due within the second frame; the one that removes the screen comes first.
    transport->delay(30);
    // The screen's own answers keep the 30 ms delay and so come 10 ms after the one for the leave
    // request.
    transport->delay(20, "leave");
    engine.setTransport(std::move(transport));
    auto screen = openScreen("http://s/comments", "http://s/shot.jpg");
    bool left = false;
    // Bound to the engine's scope, which survives the removal of the screen, so this callback may
    // itself destroy the group.
    engine.transport().send(engine.scope(), {HttpRequest::Method::Get, "http://s/leave", {}}, [&](const HttpResponse&) {
        engine.stage().remove(*screen.group);
        left = true;
    });
    engine.advance(2 * Engine::kFrameMs);
    EXPECT_TRUE(left);
    // The 20 ms repeating timer is due by the end of the second frame as well, so a count of 0
    // also needs the leave answer to run ahead of it.
    EXPECT_EQ(callbacks, 0);
    expectNothingPending();
    EXPECT_EQ(engine.scope().boundCount(), 0u);
    engine.advance(1000);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(LifetimeProof, DestroyedScreenStopsAllItsWorkOverSockets)
{
    std::atomic<bool> received = false;
    std::atomic<bool> mayAnswer = false;
    test::LoopbackServer server;
    server.routes().Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        server.stall();
        res.set_content("late", "text/plain");
    });
    server.routes().Get("/quick", [&](const httplib::Request&, httplib::Response& res) {
        received = true;
        // Held until the test has stopped polling, or the answer could be read and delivered first.
        while (!mayAnswer)
            std::this_thread::sleep_for(1ms);
        res.set_content("quick", "text/plain");
    });
    // The server logs a request once its answer is written to the socket.
    std::atomic<bool> answered = false;
    server.routes().set_logger([&](const httplib::Request& req, const httplib::Response&) {
        if (req.path == "/quick")
            answered = true;
    });
    server.start();
    engine.setTransport(std::make_unique<CurlTransport>());

    // The request is answered before the screen goes; the answer waiting in the socket must be dropped.
    auto screen = openScreen(server.url("/quick"), server.url("/stall"));
    auto end = std::chrono::steady_clock::now() + 5s;
    while (!received && std::chrono::steady_clock::now() < end) {
        // Polling moves the transfer along without a frame, so the virtual clock stands still.
        // Once received is set, nothing polls until the removal, and the finished answer stays
        // unread in the socket.
        engine.transport().poll(0);
        std::this_thread::sleep_for(1ms);
    }
    // Set ahead of the assertion so that the handler's waiting loop can end even if the test stops
    // there.
    mayAnswer = true;
    ASSERT_TRUE(received);
    while (!answered && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(answered);
    // The screen's timers and transition must stay pending, so no frame runs before the removal.
    EXPECT_EQ(callbacks, 0);

    engine.stage().remove(*screen.group);
    expectNothingPending();
    // Each virtual frame is paired with 2 ms of real time, at least 100 ms in all, because sockets
    // do not follow the virtual clock.
    for (int i = 0; i < 50; ++i) {
        engine.advance(Engine::kFrameMs);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(callbacks, 0);
    EXPECT_FALSE(fs::exists(folder / "shot.jpg"));
    EXPECT_FALSE(fs::exists(folder / "shot.jpg.part"));
}

TEST_F(LifetimeProof, AppWideRequestsEndWithTheEngine)
{
    // A separate engine, so that the test can destroy it while one request hangs on its scope and
    // another on a group of its stage.
    auto engineOfItsOwn = std::make_unique<Engine>(EngineConfig{ClockMode::Virtual, {}, {}});
    engineOfItsOwn->setTransport(std::make_unique<InProcessTransport>([](const HttpRequest&) {
        return HttpResponse{200, "", false};
    }));
    bool ran = false;
    engineOfItsOwn->transport().send(engineOfItsOwn->scope(), {}, [&](const HttpResponse&) { ran = true; });
    engineOfItsOwn->stage().add<Group>();
    engineOfItsOwn->transport().send(engineOfItsOwn->stage().at(0), {}, [&](const HttpResponse&) { ran = true; });
    // The engine's scope outlives its transport: the pending request must not call into a dead one.
    engineOfItsOwn.reset();
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace wk
