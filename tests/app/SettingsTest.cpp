/*
 * Covers what is settled before the app runs: service addresses, command-line flags, the display
 * set-up for each model and the folders for documents and temporary files. Most tests call a plain
 * function and compare its result. The folder tests touch the process environment and the disk,
 * and put back or remove what they changed.
 */
#include "app/CommandLine.hpp"
#include "app/DisplayConfiguration.hpp"
#include "state/AppFolders.hpp"
#include "state/AppSettings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace wk {
namespace {

// Build settings with a known service and no other address, so that each address in the result
// must have been derived from the service. What is not cleared keeps its build value.
AppSettings emptyAddresses()
{
    AppSettings build = buildSettings();
    build.serviceBaseUrl = "http://127.0.0.1:8737/";
    build.connectivityProbeUrl.clear();
    build.storePageUrl.clear();
    build.storeReviewUrl.clear();
    build.socialPageUrl.clear();
    build.makerSocialUrl.clear();
    build.sharePictureUrl.clear();
    build.graphUrl.clear();
    return build;
}

TEST(Settings, AddressesFollowTheServiceUnlessGiven)
{
    auto settings = resolveSettings(emptyAddresses(), {});
    EXPECT_EQ(settings.connectivityProbeUrl, "http://127.0.0.1:8737/ping");
    EXPECT_EQ(settings.storePageUrl, "http://127.0.0.1:8737/app/store");
    EXPECT_EQ(settings.storeReviewUrl, "http://127.0.0.1:8737/app/review");
    EXPECT_EQ(settings.socialPageUrl, "http://127.0.0.1:8737/app/facebook");
    EXPECT_EQ(settings.makerSocialUrl, "http://127.0.0.1:8737/app/maker");
    EXPECT_EQ(settings.sharePictureUrl, "http://127.0.0.1:8737/app/share.jpg");
    EXPECT_EQ(settings.graphUrl, "http://127.0.0.1:8737/graph/");
    EXPECT_FALSE(settings.supportEmail.empty());
    EXPECT_FALSE(settings.socialAppId.empty());

    auto moved = resolveSettings(emptyAddresses(),
                                 SettingsOverrides{"http://localhost:9000", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(moved.serviceBaseUrl, "http://localhost:9000/");
    EXPECT_EQ(moved.connectivityProbeUrl, "http://localhost:9000/ping");
    EXPECT_EQ(moved.storeReviewUrl, "http://localhost:9000/app/review");
    EXPECT_EQ(moved.graphUrl, "http://localhost:9000/graph/");
    EXPECT_EQ(moved.filesBaseUrl, "http://localhost:9000/") << "the files come from the service unless given";

    // Now two addresses are fixed at build time, to see which of them an override displaces.
    auto build = emptyAddresses();
    build.connectivityProbeUrl = "http://probe.example/";
    build.storePageUrl = "http://store.example/app";
    auto overridden = resolveSettings(
        build, SettingsOverrides{"http://localhost:9000/", "http://other/probe", "http://g/", "http://cdn.example/wk"});
    EXPECT_EQ(overridden.connectivityProbeUrl, "http://other/probe");
    EXPECT_EQ(overridden.storePageUrl, "http://store.example/app") << "a page given at build time stays";
    EXPECT_EQ(overridden.graphUrl, "http://g/");
    EXPECT_EQ(overridden.filesBaseUrl, "http://cdn.example/wk/");
    EXPECT_EQ(overridden.serviceBaseUrl, "http://localhost:9000/") << "the actions still go to the service";

    auto newService =
        resolveSettings(build, SettingsOverrides{"http://localhost:9000/", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(newService.connectivityProbeUrl, "http://localhost:9000/ping") << "a new service moves the probe";
}

TEST(CommandLine, DefaultsAndEveryFlag)
{
    const char* none[] = {"worldkeys"};
    auto defaults = parseCommandLine(1, none);
    ASSERT_TRUE(defaults.flags);
    EXPECT_EQ(defaults.flags->model, "iPhone");
    EXPECT_EQ(defaults.flags->scale, 2);
    EXPECT_FALSE(defaults.flags->headless);
    EXPECT_FALSE(defaults.flags->service);

    // The flags without a value, --headless, --device and --no-mail, each stand right before
    // another flag. If one of them took the next word as its value, the flag after it would be
    // lost and a check below would fail.
    const char* all[] = {"worldkeys", "--service",   "http://s/", "--probe",   "http://p/",   "--documents",
                         "/d",        "--headless",  "--tour",    "/t",        "--widgets",   "/w",
                         "--model",   "Kindle Fire", "--device",  "--scale",   "1",           "--photos",
                         "/ph",       "--no-mail",   "--graph",   "http://g/", "--resources", "/r",
                         "--files",   "http://f/"};
    auto parsed = parseCommandLine(static_cast<int>(std::size(all)), all);
    ASSERT_TRUE(parsed.flags);
    const CommandLine& flags = *parsed.flags;
    EXPECT_EQ(flags.service, "http://s/");
    EXPECT_EQ(flags.probe, "http://p/");
    EXPECT_EQ(flags.documents, std::filesystem::path("/d"));
    EXPECT_TRUE(flags.headless);
    EXPECT_EQ(flags.tour, std::filesystem::path("/t"));
    EXPECT_EQ(flags.widgets, std::filesystem::path("/w"));
    EXPECT_EQ(flags.model, "Kindle Fire");
    EXPECT_TRUE(flags.device);
    EXPECT_EQ(flags.scale, 1);
    EXPECT_EQ(flags.photos, std::filesystem::path("/ph"));
    EXPECT_TRUE(flags.noMail);
    EXPECT_EQ(flags.graph, "http://g/");
    EXPECT_EQ(flags.files, "http://f/");
    EXPECT_EQ(flags.resources, std::filesystem::path("/r"));

    // A refused command line yields no flags at all, only an exit code that is not zero.
    const char* badScale[] = {"worldkeys", "--scale", "3"};
    auto refused = parseCommandLine(3, badScale);
    EXPECT_FALSE(refused.flags);
    EXPECT_NE(refused.exitCode, 0);
}

TEST(DisplayConfiguration, OnlyPhonesKeepTheAspectRatio)
{
    // What is expected for one model name. Names are matched with their capitals: "iphone" is
    // treated like the unknown "Nook", stretched over a 320 by 480 screen, while "iPhone" is
    // letterboxed. The content stays 320 by 480 points for each row; only the screen around it
    // differs.
    struct Row {
        const char* model;
        ScaleMode mode;
        float screenWidth;
        float screenHeight;
        float stageOffset;
    };
    for (const Row& row :
         {Row{"iPhone", ScaleMode::Letterbox, 320, 480, 0}, Row{"iPod touch", ScaleMode::Letterbox, 320, 480, 0},
          Row{"iPad", ScaleMode::ZoomStretch, 384, 512, 0}, Row{"Kindle Fire", ScaleMode::ZoomStretch, 300, 512, -20},
          Row{"iphone", ScaleMode::ZoomStretch, 320, 480, 0}, Row{"Nook", ScaleMode::ZoomStretch, 320, 480, 0}}) {
        SCOPED_TRACE(row.model);
        DisplayConfig config = displayConfigurationFor(row.model, 2);
        EXPECT_EQ(config.scaleMode, row.mode);
        EXPECT_EQ(config.contentWidth, 320);
        EXPECT_EQ(config.contentHeight, 480);
        EXPECT_EQ(config.screenWidth, row.screenWidth);
        EXPECT_EQ(config.screenHeight, row.screenHeight);
        EXPECT_EQ(config.framesPerSecond, 60);
        EXPECT_EQ(config.windowScale, 2);
        EXPECT_EQ(stageOffsetFor(row.model), row.stageOffset);
    }
}

TEST(Folders, DocumentsLiveUnderTheDataHome)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied before the variable is changed, because the pointer from getenv may no longer hold
    // the old text afterwards. From here on the pointer only tells whether there was a value.
    std::string previous = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(defaultDocumentsFolder(), std::filesystem::path("/data/home/worldkeys"));
    unsetenv("XDG_DATA_HOME");
    // The fallback is built from HOME, so there is nothing to compare with where HOME is not set.
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(defaultDocumentsFolder(), std::filesystem::path(home) / ".local/share/worldkeys");
    }
    // Other tests in the same process see the environment as it was; a variable that was not set
    // before stays unset.
    if (saved)
        setenv("XDG_DATA_HOME", previous.c_str(), 1);
}

TEST(Folders, TheTemporaryFolderGoesWithEverythingInIt)
{
    // Declared outside the scope, since the path is needed after the folder's owner is gone.
    std::filesystem::path kept;
    {
        auto folder = TemporaryFolder::create();
        ASSERT_TRUE(folder);
        kept = folder.value().path();
        ASSERT_TRUE(std::filesystem::is_directory(kept));
        std::filesystem::create_directories(kept / "captures");
        std::ofstream(kept / "captures" / "shot.jpg") << "jpeg";
        // The move hands over the folder without deleting it, although the emptied owner is still
        // around. The new owner removes it at the end of this scope, along with the subfolder and
        // file made above.
        TemporaryFolder moved = std::move(folder).value();
        EXPECT_EQ(moved.path(), kept);
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

} // namespace
} // namespace wk
