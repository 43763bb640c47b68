#pragma once

#include "platform/native/Device.hpp"
#include "platform/native/MailComposer.hpp"
#include "scenes/SceneRegistry.hpp"
#include "state/AppContext.hpp"
#include "state/AppFolders.hpp"
#include "state/AppSettings.hpp"
#include "state/AppState.hpp"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace wk {

class Alerts;
class Engine;
class PhotoLibrary;
class PushRegistration;
class SearchIndexer;
class SocialClient;
class Stagehand;
class System;

struct AppOptions {
    std::string model = "iPhone";
    // On a device console output is unbuffered; in a simulator it is not.
    DeviceKind deviceKind = DeviceKind::Simulator;
    AppSettings settings;
    AppFolders folders;
    // The folder the photo library shows; none means the device has no photo library.
    std::optional<std::filesystem::path> photos;
    MailAvailability mail = MailAvailability::Available;
    // How the system opens an accepted address; the desktop's opener when empty.
    std::function<bool(const std::string& url)> urlOpener;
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
    Device& device() { return *m_device; }
    // Screen modules by scene name; the app's screens are registered at launch, tests may add their own.
    SceneRegistry& scenes() { return m_scenes; }
    const AppOptions& options() const { return m_options; }

private:
    void showSplash();

    Engine& m_engine;
    AppOptions m_options;
    std::unique_ptr<Alerts> m_alerts;
    std::unique_ptr<System> m_system;
    std::unique_ptr<Device> m_device;
    std::unique_ptr<PushRegistration> m_push;
    std::unique_ptr<MailComposer> m_mail;
    std::unique_ptr<PhotoLibrary> m_photos;
    std::unique_ptr<SocialClient> m_social;
    AppState m_state;
    Owner m_backgroundWork;
    std::unique_ptr<SearchIndexer> m_searchIndex;
    SceneRegistry m_scenes;
    WeakRef<DisplayObject> m_launchPicture;
    std::unique_ptr<Stagehand> m_stagehand;
    std::optional<AppContext> m_context;
};

} // namespace wk
