#pragma once

#include "app/AppContext.hpp"
#include "app/AppFolders.hpp"
#include "app/AppSettings.hpp"
#include "app/AppState.hpp"
#include "scenes/SceneRegistry.hpp"

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace wk {

class Alerts;
class Engine;
class Stagehand;
class System;

// On a device console output is unbuffered; in a simulator it is not.
enum class RunsOn { Simulator, Device };
enum class MailAccount { Available, Missing };

struct AppOptions {
    std::string model = "iPhone";
    RunsOn runsOn = RunsOn::Simulator;
    AppSettings settings;
    AppFolders folders;
    // The folder the photo library shows; none means the device has no photo library.
    std::optional<std::filesystem::path> photos;
    MailAccount mail = MailAccount::Available;
    // Where the scene manager's error lines go; std::cout when null.
    std::ostream* console = nullptr;
};

// The app on an engine: its native services, its state, its screens and the scene manager. main() and the
// in-process test harness both make one and launch it, so both run the same code.
class App {
public:
    App(Engine& engine, AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The launch steps: console, stage offset, status bar, splash, scene manager, state start values.
    // The start-up sequence follows (runStartup).
    void launch();

    bool isLaunched() const { return m_context.has_value(); }
    // Valid once launched.
    AppContext& context() { return *m_context; }
    AppState& state() { return m_state; }
    Stagehand& stagehand() { return *m_stagehand; }
    Alerts& alerts() { return *m_alerts; }
    System& system() { return *m_system; }
    // Screen modules by scene name; the app's screens are registered at launch, tests may add their own.
    SceneRegistry& scenes() { return m_scenes; }
    const AppOptions& options() const { return m_options; }

private:
    void showSplash();

    Engine& m_engine;
    AppOptions m_options;
    std::unique_ptr<Alerts> m_alerts;
    std::unique_ptr<System> m_system;
    AppState m_state;
    SceneRegistry m_scenes;
    WeakRef<DisplayObject> m_launchPicture;
    std::unique_ptr<Stagehand> m_stagehand;
    std::optional<AppContext> m_context;
};

} // namespace wk
