#pragma once

#include "app/App.hpp"
#include "platform/display/Input.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "state/AppFolders.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace seedservice {
class Router;
class Store;
} // namespace seedservice

namespace wk {

class ActivityIndicator;
class Stagehand;
class StartupSequence;

enum class LaunchNow { Yes, No };
// Whether the desktop has a program that opens addresses.
enum class UrlOpener { Present, Missing };

struct HarnessOptions {
    std::string model = "iPhone";
    int seedsPerPlatform = 12;
    std::uint32_t randomSeed = 1;
    bool paintScreenshots = false;
    // No: the test registers screens or sets network switches first, then calls launch().
    LaunchNow launch = LaunchNow::Yes;
    // A later launch on the same device: the documents folder of an earlier harness, which must outlive
    // this one. A fresh folder when none.
    std::optional<std::filesystem::path> documents = std::nullopt;
    MailAvailability mail = MailAvailability::Available;
    // The folder the photo library shows; none means the device has no photo library.
    std::optional<std::filesystem::path> photos = std::nullopt;
    UrlOpener opener = UrlOpener::Present;
};

// The whole app in this process, driven as a user would: an engine on the virtual clock, a fresh documents
// folder, and an in-process network whose every request is answered by a real seed service router over a
// small generated catalogue. The app is launched by the same code as main().
class AppHarness {
public:
    explicit AppHarness(HarnessOptions options = {});
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // The launch steps, then the start-up sequence.
    void launch();

    Engine& engine() { return *m_engine; }
    App& app() { return *m_app; }
    AppState& state() { return m_app->state(); }
    Stagehand& stagehand() { return m_app->stagehand(); }
    InProcessTransport& network() { return *m_network; }
    // Valid once launched.
    StartupSequence& startup() { return *m_startup; }
    seedservice::Store& store() { return *m_store; }
    const std::filesystem::path& documents() const
    {
        return m_options.documents ? *m_options.documents : m_documents.path();
    }
    const std::filesystem::path& serviceData() const { return m_serviceData.path(); }
    // The addresses the app asked the system to open, in order (none without an opener).
    const std::vector<std::string>& openedUrls() const { return m_openedUrls; }
    // The app's scratch folder for this run.
    const std::filesystem::path& temporary() const { return m_temporary.path(); }
    // What the scene manager wrote to its console.
    std::string console() const { return m_console.str(); }

    // Taps the middle of the visible text (an exact match first, else one that contains it).
    ::testing::AssertionResult tapText(const std::string& text);
    void tap(float x, float y);
    void drag(Point from, Point to, double durationMs = 250);
    // Types into the field that has the keyboard focus.
    void type(const std::string& text);
    // Presses a key as the window passes it on: to the focused field, else to the screen.
    void key(Key key, bool shift = false);
    // Turns the wheel over a point by this many points (positive scrolls the content up).
    void wheel(Point over, float points);

    // Every text a person can see, top to bottom.
    std::vector<std::string> texts();
    bool hasText(const std::string& text);
    // The names of the pictures on show, in drawing order.
    std::vector<std::string> picturesShown();
    // The activity animations on show, in drawing order.
    std::vector<const ActivityIndicator*> spinnersShown();
    // The texts are all on screen, top to bottom in this order.
    ::testing::AssertionResult expectOrder(const std::vector<std::string>& texts);
    // Taps a button of the alert on show.
    ::testing::AssertionResult alertPress(const std::string& label);

    void advance(double ms);
    bool runUntilText(const std::string& text, double limitMs);
    // A PNG of the screen as it is now, drawn headless.
    bool screenshot(const std::filesystem::path& png);

private:
    HttpResponse route(const HttpRequest& request);
    std::string screenDump();

    HarnessOptions m_options;
    TemporaryFolder m_documents;
    TemporaryFolder m_temporary;
    TemporaryFolder m_serviceData;
    std::unique_ptr<seedservice::Store> m_store;
    std::unique_ptr<seedservice::Router> m_router;
    std::unique_ptr<Engine> m_engine;
    InProcessTransport* m_network = nullptr;
    std::ostringstream m_console;
    std::vector<std::string> m_openedUrls;
    std::unique_ptr<App> m_app;
    std::unique_ptr<StartupSequence> m_startup;
};

} // namespace wk
