/*
 * Supplies the shared ground for the scene tests: small recording screens and a fixture that runs
 * a real manager on an engine whose clock moves only when told. A test registers names, creates
 * the manager and changes scene; the manager then loads a module through its factory and asks it
 * for a screen. Modules and screens write what happens to them into one probe, which the test
 * reads afterwards. The probe must therefore outlive them.
 */
#pragma once

#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/native/Alerts.hpp"
#include "scenes/SceneRegistry.hpp"
#include "scenes/ScreenGroup.hpp"
#include "scenes/stagehand.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace wk::testing {

// Names of the small test screens, fixed at compile time like the app's own.
consteval SceneName operator""_scene(const char* text, std::size_t) { return SceneName(text); }

// How a test's name and messages call an effect.
inline const char* effectName(SceneEffect effect)
{
    // There is no default case, so compilers that check enum switches can warn when a new effect
    // lacks a name.
    switch (effect) {
    case SceneEffect::None: return "noEffect";
    case SceneEffect::MoveFromRight: return "moveFromRight";
    case SceneEffect::OverFromRight: return "overFromRight";
    case SceneEffect::ToRight: return "toRight";
    case SceneEffect::MoveFromLeft: return "moveFromLeft";
    case SceneEffect::OverFromLeft: return "overFromLeft";
    case SceneEffect::MoveFromTop: return "moveFromTop";
    case SceneEffect::OverFromTop: return "overFromTop";
    case SceneEffect::MoveFromBottom: return "moveFromBottom";
    case SceneEffect::OverFromBottom: return "overFromBottom";
    case SceneEffect::ToBottom: return "toBottom";
    case SceneEffect::Crossfade: return "crossfade";
    case SceneEffect::Fade: return "fade";
    case SceneEffect::Flip: return "flip";
    case SceneEffect::DownFlip: return "downFlip";
    }
    return "?";
}

// What the small test screens saw: builds, taps, hooks and module lifetimes.
struct Probe {
    // One entry per newScreen call, in call order, with the parameters as the module received
    // them.
    struct Build {
        std::string scene;
        int moduleBuild; // counts builds of one module object: restarts when the module is loaded afresh
        SceneParams params;
    };
    std::vector<Build> builds;
    std::vector<std::string> taps;
    // Keyed by scene name. Reading a missing name with [] yields 0, so tests can ask about modules
    // that were never loaded.
    std::map<std::string, int> modulesMade;
    std::map<std::string, int> modulesDestroyed;
    std::map<std::string, int> modulesCleaned;
    std::map<std::string, int> starts;
    // Weak, because the manager owns the screens: an entry turns null when its screen is
    // destroyed. A newer build of the same scene replaces the entry even if the older screen is
    // still alive.
    std::map<std::string, WeakRef<DisplayObject>> lastScreen;
    // Runs inside a screen's tap handler.
    std::function<void(const std::string& scene)> onScreenTap;

    int buildsOf(const std::string& scene) const
    {
        int count = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& build : builds)
            count += build.scene == scene;
        return count;
    }
};

// A full-screen screen with its name as a text; it records taps on itself.
class TestScreen : public ScreenGroup {
public:
    TestScreen(Engine& engine, Probe& probe, std::string scene)
        : m_probe(probe)
        , m_scene(std::move(scene))
    {
        // Covers the full 320 by 480 stage, so a tap anywhere on it lands on the topmost screen.
        auto& back = add<Rect>(320, 480, Color::rgb(0x203040));
        back.onTap = [this](const TapEvent&) {
            // Recorded before the callback runs, so a callback that inspects the taps already
            // finds its own.
            m_probe.taps.push_back(m_scene);
            if (m_probe.onScreenTap)
                m_probe.onScreenTap(m_scene);
            return true;
        };
        add<Text>(engine.fonts(), m_scene).setPosition(20, 200);
    }
    // Counts how often the manager starts a screen, which differs from being built: a book page is
    // built while it is still the neighbour.
    void start() override { ++m_probe.starts[m_scene]; }

private:
    Probe& m_probe;
    std::string m_scene;
};

class TestModule : public SceneModule {
public:
    // Counts itself as made here and as destroyed in the destructor, so comparing the two shows
    // whether a module is still loaded.
    TestModule(Engine& engine, Probe& probe, SceneName scene)
        : m_engine(engine)
        , m_probe(probe)
        , m_scene(scene.str())
    {
        ++m_probe.modulesMade[m_scene];
    }
    ~TestModule() override { ++m_probe.modulesDestroyed[m_scene]; }

    std::unique_ptr<DisplayObject> newScreen(const SceneParams& params) override
    {
        // The counter is raised first, so the first build of a module object is number 1 and a
        // reload begins at 1 again.
        m_probe.builds.push_back({m_scene, ++m_builds, params});
        auto screen = std::make_unique<TestScreen>(m_engine, m_probe, m_scene);
        // The weak reference has to be taken while the pointer is still held here, before
        // ownership passes to the caller.
        m_probe.lastScreen[m_scene] = WeakRef<DisplayObject>(screen.get());
        return screen;
    }
    void clean() override { ++m_probe.modulesCleaned[m_scene]; }

private:
    Engine& m_engine;
    Probe& m_probe;
    std::string m_scene;
    int m_builds = 0;
};

// A manager on a virtual-clock engine with test screens registered under the given names.
class StagehandFixture : public ::testing::Test {
protected:
    // Static because it runs while the engine member is being initialised, before the rest of the
    // fixture exists.
    static EngineConfig config()
    {
        EngineConfig config;
        config.folders.resources = WORLDKEYS_BINARY_DIR "/app-resources";
        return config;
    }

    void registerScreens(std::initializer_list<SceneName> names)
    {
        // The name is captured by value, as the factory runs long after the loop. No module is
        // made here, so the probe's count stays at 0 until the manager loads one.
        for (SceneName name : names)
            registry.add(name, [this, name] { return std::make_unique<TestModule>(engine, probe, name); });
    }

    // Debug decides whether errors raise an alert first. Console and fatal error count belong to
    // the fixture, so a test can read them after the manager has stopped.
    Stagehand& makeStagehand(bool showDebug = true)
    {
        stagehand = std::make_unique<Stagehand>(engine, alerts, registry, organizeImages,
                                                StagehandOptions{showDebug, &console, [this] { ++fatalErrors; }});
        return *stagehand;
    }

    // Changes scene and runs the clock past the end of the change.
    void changeAndSettle(SceneName scene, SceneEffect effect = SceneEffect::None)
    {
        // A failed assertion leaves this helper but not the test that called it; the test goes on
        // and may fail again further down.
        ASSERT_TRUE(stagehand->changeScene(scene, effect));
        // The limit of 5000 ms ends a change that hangs; the longest effect tested takes 1280 ms.
        ASSERT_TRUE(engine.runUntil([this] { return !stagehand->isChangingScene(); }, 5000));
        // Gives the old screen time to be destroyed, so the next step starts with the new one
        // alone.
        engine.advance(1);
    }

    // Null for a scene that was never built or whose screen has gone. Fetch it again after
    // advancing the clock instead of keeping the pointer.
    DisplayObject* screenOf(const std::string& scene) { return probe.lastScreen[scene].get(); }

    // Press and release at the same point with no time between them, so it cannot be taken for a
    // drag.
    void tap(Point point)
    {
        engine.input().pointerDown(point);
        engine.input().pointerUp(point);
    }

    // Declaration order matters: members are destroyed in reverse, so the manager goes first. Its
    // modules count their destruction in the probe and hold a reference to the engine, and both
    // must still exist then.
    Engine engine{config()};
    Alerts alerts{engine};
    SceneRegistry registry;
    Probe probe;
    bool organizeImages = false;
    std::ostringstream console;
    int fatalErrors = 0;
    std::unique_ptr<Stagehand> stagehand;
};

} // namespace wk::testing
