/*
 * Runs the same four lifetime checks over each listed way to bind a callback to an owner. A table
 * pairs a function that binds with one that makes the callback run, and gtest repeats the
 * parameterised tests for each entry. The fixture keeps the services and the owner behind separate
 * pointers, so a test chooses which goes first, then counts calls and looks for work or dialogs
 * left open. A last test on its own covers objects handed to the engine for later destruction.
 */
#include "platform/display/Group.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/MailComposer.hpp"
#include "platform/native/PhotoLibrary.hpp"
#include "platform/native/SocialClient.hpp"
#include "platform/net/InProcessTransport.hpp"

#include "tests/widgets/TestScreen.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

// The engine and every native service that takes owner-bound callbacks.
struct World {
    // mail is given alerts, so alerts has to be declared, and thereby built, before it. The
    // transport answers from memory, which keeps the request entry off the network.
    World()
        : alerts(screen.engine())
        , mail(screen.engine(), alerts, screen.documents(), MailAvailability::Available)
        , photos(screen.engine(), std::filesystem::path(WORLDKEYS_RESOURCE_DIR) / "categories")
        , social(screen.engine(), "http://127.0.0.1:9/graph")
    {
        screen.engine().setTransport(std::make_unique<InProcessTransport>([](const HttpRequest&) {
            return HttpResponse{200, "", false};
        }));
    }

    Engine& engine() { return screen.engine(); }
    // The extra 20 ms takes the clock past the end of the slide, so the sheet has settled before a
    // tap or a check.
    void waitForSheet() { engine().advance(SheetPanel::kSlideMs + 20); }

    // Declared first so that it goes last: the services hold on to its engine.
    testing::TestScreen screen;
    Alerts alerts;
    MailComposer mail;
    PhotoLibrary photos;
    SocialClient social;
};

// One way to bind a callback to an owner, and what makes the callback run.
struct CallbackKind {
    const char* name;
    std::function<void(World&, Group& owner, std::function<void()> callback)> bind;
    std::function<void(World&)> trigger;
};

void PrintTo(const CallbackKind& kind, std::ostream* out) { *out << kind.name; }

// Each advance runs a little past the due time: 20 ms for a 10 ms timer, 40 ms for a 30 ms
// transition. For the repeating timer, 15 ms spans one interval of 10, not two. Triggers ignore
// the result of tapText, because with the owner gone there may be no button to find.
const CallbackKind kKinds[] = {
    {"timer", [](World& w, Group& owner, auto callback) { w.engine().timers().after(owner, 10, callback); },
     [](World& w) { w.engine().advance(20); }},
    {"repeatingTimer",
     [](World& w, Group& owner, auto callback) { w.engine().timers().every(owner, 10, Timers::kEndless, callback); },
     [](World& w) { w.engine().advance(15); }},
    {"transition",
     [](World& w, Group& owner, auto callback) {
         TransitionSpec transition;
         transition.x = 50;
         transition.durationMs = 30;
         transition.onComplete = callback;
         w.engine().animator().start(owner, transition);
     },
     [](World& w) { w.engine().advance(40); }},
    {"listener",
     [](World& w, Group& owner, auto callback) {
         w.engine().events().addListener(owner, "ping", [callback](const RuntimeEvent&) { callback(); });
     },
     [](World& w) {
         w.engine().events().dispatch({"ping", {}});
     }},
    {"deferred", [](World& w, Group& owner, auto callback) { w.engine().defer(owner, callback); },
     [](World& w) { w.engine().advance(Engine::kFrameMs); }},
    {"request",
     [](World& w, Group& owner, auto callback) {
         w.engine().transport().send(owner, {}, [callback](const HttpResponse&) { callback(); });
     },
     [](World& w) { w.engine().advance(InProcessTransport::kDefaultDelayMs + 20); }},
    {"alert",
     [](World& w, Group& owner, auto callback) {
         w.alerts.show(owner, "", "Sure?", {"Ok"}, [callback](AlertResult) { callback(); });
     },
     [](World& w) { w.screen.tapText("Ok"); }},
    {"mail",
     [](World& w, Group& owner, auto callback) {
         w.mail.compose(owner, MailMessage{{"a@example.com"}, "s", "b", {}}, [callback](MailResult) { callback(); });
     },
     [](World& w) {
         w.waitForSheet();
         w.screen.tapText("Cancel");
     }},
    {"photoPicker",
     [](World& w, Group& owner, auto callback) { w.photos.pick(owner, [callback](auto) { callback(); }); },
     [](World& w) {
         w.waitForSheet();
         w.screen.tapText("Cancel");
     }},
    {"socialLogin",
     [](World& w, Group& owner, auto callback) {
         w.social.login(owner, "1", {"publish_stream"}, [callback](const SocialEvent&) { callback(); });
     },
     [](World& w) {
         w.waitForSheet();
         w.screen.tapText("Cancel");
     }},
};

// Owners live outside the display list, so they can outlive the engine.
class OwnerBoundCallbacks : public ::testing::TestWithParam<CallbackKind> {
protected:
    void bind(std::function<void()> callback) { GetParam().bind(*world, *owner, std::move(callback)); }
    void trigger() { GetParam().trigger(*world); }

    void expectNothingLeftOpen()
    {
        Engine& engine = world->engine();
        EXPECT_EQ(engine.timers().pendingCount(), 0u);
        EXPECT_EQ(engine.animator().runningCount(), 0u);
        EXPECT_EQ(engine.events().listenerCount("ping"), 0u);
        EXPECT_EQ(engine.transport().pendingCount(), 0u);
        EXPECT_FALSE(world->alerts.isShowing());
        // Alerts are checked at once, but sheets first get the time of a slide to close.
        world->waitForSheet();
        EXPECT_FALSE(world->mail.isOpen());
        EXPECT_EQ(world->screen.findText("Cancel"), nullptr) << "a sheet stayed open";
    }

    // Left to themselves the members go in reverse order, owner before world; the tests reset them
    // by hand to try other orders and moments.
    std::unique_ptr<World> world = std::make_unique<World>();
    std::unique_ptr<Group> owner = std::make_unique<Group>();
    int calls = 0;
};

TEST_P(OwnerBoundCallbacks, OwnerDestroyedBeforeItRunsSilencesIt)
{
    bind([this] { ++calls; });
    owner.reset();
    trigger();
    EXPECT_EQ(calls, 0);
    expectNothingLeftOpen();
}

TEST_P(OwnerBoundCallbacks, OwnerDestroyedByItsOwnCallbackHearsNoMore)
{
    bind([this] {
        ++calls;
        // Destroys the owner from within the callback bound to it. The lambda captures only the
        // fixture, so the counter and the owner pointer stay valid.
        owner.reset();
    });
    trigger();
    ASSERT_EQ(calls, 1);
    EXPECT_FALSE(owner);
    trigger();
    EXPECT_EQ(calls, 1);
    expectNothingLeftOpen();
}

TEST_P(OwnerBoundCallbacks, OwnerDestroyedAfterItRanLeavesNothingBehind)
{
    bind([this] { ++calls; });
    trigger();
    // At least one, not exactly one, as the repeating timer may fire more often. It and the
    // listener stay bound after a run, so for them the second trigger shows that destroying the
    // owner releases the binding.
    ASSERT_GE(calls, 1);
    int heard = calls;
    owner.reset();
    trigger();
    EXPECT_EQ(calls, heard);
    expectNothingLeftOpen();
}

TEST_P(OwnerBoundCallbacks, EngineAndServicesDestroyedBeforeTheOwner)
{
    bind([this] { ++calls; });
    world.reset();
    // The bindings must be gone from the living owner by now, or its destruction on the next line
    // could reach into destroyed services.
    EXPECT_EQ(owner->boundCount(), 0u);
    owner.reset();
    EXPECT_EQ(calls, 0);
}

// gtest accepts only letters, digits and underscores in these names and needs them unique, which
// limits the name field of each entry.
INSTANTIATE_TEST_SUITE_P(Lifetime, OwnerBoundCallbacks, ::testing::ValuesIn(kKinds),
                         [](const auto& instance) { return std::string(instance.param.name); });

// What a running callback belongs to may be handed over for destruction and stays usable until the event ends.
TEST(LifetimeDestroyLater, DestroysAtTheEndOfTheEventOrWithTheEngine)
{
    auto engine = std::make_unique<Engine>(EngineConfig{});
    Group& panel = engine->overlay().add<Group>();
    WeakRef<Group> handle(panel);
    bool usableInCallback = false;
    engine->timers().after(panel, 10, [&] {
        engine->destroyLater(engine->overlay().take(panel));
        // take has detached the panel and the engine now owns it: the handle still resolves, yet
        // nothing is bound to the panel any more.
        usableInCallback = handle && handle->boundCount() == 0;
    });
    engine->advance(20);
    EXPECT_TRUE(usableInCallback);
    EXPECT_FALSE(handle);

    Group& late = engine->stage().add<Group>();
    WeakRef<Group> lateHandle(late);
    // No event is running here whose end would destroy the group, so it lives until the engine
    // goes.
    engine->destroyLater(engine->stage().take(late));
    EXPECT_TRUE(lateHandle);
    engine.reset();
    EXPECT_FALSE(lateHandle);
}

} // namespace
} // namespace wk
