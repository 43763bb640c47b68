#include "app/App.hpp"
#include "app/CommandLine.hpp"
#include "app/DisplayConfiguration.hpp"
#include "app/SplashPictures.hpp"
#include "app/StartupSequence.hpp"
#include "app/WidgetSheet.hpp"
#include "app/tour.hpp"
#include "platform/driver/Driver.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/engine/makeRenderer.hpp"
#include "platform/net/CurlTransport.hpp"
#include "service/SeedLinks.hpp"
#include "state/AppFolders.hpp"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>

using namespace wk;

namespace {

int fail(const std::string& why)
{
    std::cerr << "worldkeys: " << why << '\n';
    return 1;
}

AppOptions appOptions(const CommandLine& flags, AppFolders folders)
{
    AppOptions options;
    options.model = flags.model;
    options.deviceKind = flags.device ? DeviceKind::Device : DeviceKind::Simulator;
    options.settings =
        resolveSettings(buildSettings(), SettingsOverrides{flags.service, flags.probe, flags.graph, flags.files});
    options.folders = std::move(folders);
    // Picked pictures are read by their full path; a relative one would be looked for among the app's own.
    if (flags.photos)
        options.photos = std::filesystem::absolute(*flags.photos);
    options.mail = flags.noMail ? MailAvailability::Unavailable : MailAvailability::Available;
    // A headless run has no desktop to show an address on, so it only says which one it would open.
    if (flags.headless) {
        options.urlOpener = [](const std::string& url) {
            std::printf("openUrl: %s\n", url.c_str());
            return true;
        };
    }
    return options;
}

// The wall clock, so a launch can be timed against a reading taken outside the process before it started.
void printWallClock()
{
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    std::printf("first screen shown: %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
}

// After a fatal error the engine's own exit code wins over what the run reported.
int exitCodeOf(Engine& engine, int runCode)
{
    return engine.isQuitting() && engine.exitCode() != 0 ? engine.exitCode() : runCode;
}

} // namespace

int main(int argc, char** argv)
{
    // Lines reach a terminal or a log as they are written, not when the program ends.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    auto parsed = parseCommandLine(argc, argv);
    if (!parsed.flags)
        return parsed.exitCode;
    if (parsed.flags->photos && !std::filesystem::is_directory(*parsed.flags->photos)) {
        std::fprintf(stderr, "--photos: there is no folder %s\n", parsed.flags->photos->c_str());
        return 2;
    }
    const CommandLine& flags = *parsed.flags;
    // Read before anything starts, so a script that can't be read ends the run at once.
    std::optional<Script> script;
    if (flags.script) {
        auto read = Driver::parseFile(*flags.script);
        if (!read) {
            std::cerr << "worldkeys: " << read.error() << '\n';
            return Driver::kUnreadable;
        }
        script = std::move(read).value();
    }

    AppFolders folders;
    folders.resources = flags.resources.value_or(defaultResourceFolder());
    auto temporary = TemporaryFolder::create();
    if (!temporary)
        return fail(temporary.error());
    folders.temporary = temporary.value().path();
    // The tour shows a first installation, so it keeps its documents apart from the user's own.
    bool freshInstallation = flags.tour && !flags.documents;
    folders.documents =
        freshInstallation ? folders.temporary / "documents" : flags.documents.value_or(defaultDocumentsFolder());
    if (auto made = ensureFolder(folders.documents); !made)
        return fail(made.error());

    EngineConfig config;
    // The widget sheet is drawn offline, step by step. A script and the tour run on that clock too, paced to
    // the wall clock by the driver, so a busy machine plays their gestures no differently. The app alone runs
    // at the user's pace.
    bool scripted = flags.widgets || script || flags.tour;
    config.clock = scripted ? ClockMode::Virtual : ClockMode::Real;
    config.display = displayConfigurationFor(flags.model, flags.scale);
    config.folders = AssetFolders{folders.resources, folders.documents, folders.temporary};
    Engine engine(config);

    bool headless = flags.headless || flags.widgets.has_value();
    // What the splash shows is found and decoded while the window and its renderer are made, the longest step
    // of a launch.
    engine.images().decodeAhead({ImageSource{kAppBackgroundPicture}, ImageSource{kLaunchPicture}});
    engine.fonts().resolveFacesAhead({kSystemFont, kSystemFontBold});
    auto renderer = makeRenderer(headless ? RenderTarget::Headless : RenderTarget::Window, engine);
    if (!renderer)
        return fail(headless
                        ? "cannot draw offscreen"
                        : "cannot open a window: there is no display here. Run with --headless to go without one.");
    engine.setRenderer(std::move(renderer));
    engine.setTransport(std::make_unique<CurlTransport>());
    if (flags.widgets)
        return writeWidgetSheet(engine, *flags.widgets);

    App app(engine, appOptions(flags, folders));
    app.launch();
    auto startup = runStartup(app.context(), flags.open ? parseSeedLink(*flags.open) : std::nullopt);
    if (flags.timeLaunch) {
        startup->whenFirstScreenShown([&engine] {
            printWallClock();
            engine.quit(0);
        });
    }

    if (script) {
        DriverOptions options;
        options.pace = Pace::RealTime;
        return exitCodeOf(engine, Driver(engine, options).run(*script));
    }
    if (flags.tour)
        return exitCodeOf(engine, runTour(app, engine, *flags.tour));
    return engine.run();
}
