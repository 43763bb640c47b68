// The start-up sequence as a user meets it: from the splash to the featured list, online, offline, on a
// slow network, on a first run and on later ones.

#include "tests/harness/AppHarness.hpp"

#include "app/StartupSequence.hpp"
#include "platform/engine/makeRenderer.hpp"
#include "platform/native/PushRegistration.hpp"
#include "scenes/stagehand.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace wk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFeaturedShown = "Sort by:";

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t requestsContaining(AppHarness& harness, const std::string& part)
{
    const auto& sent = harness.network().sent();
    return static_cast<std::size_t>(
        std::count_if(sent.begin(), sent.end(), [&](const HttpRequest& r) { return r.url.find(part) != r.url.npos; }));
}

// A device that has run the app before: its documents folder holds the database of that run.
class EarlierRun : public testing::Test {
protected:
    void SetUp() override
    {
        AppHarness first({.documents = m_documents.path()});
        ASSERT_TRUE(first.runUntilText(kFeaturedShown, 2000));
        ASSERT_TRUE(fs::exists(m_documents.path() / "db.sqlite"));
    }

    HarnessOptions laterLaunch() { return {.launch = LaunchNow::No, .documents = m_documents.path()}; }

    TemporaryFolder m_documents = std::move(TemporaryFolder::create().value());
};

TEST_F(EarlierRun, AFreshInstallationCreatesTheStateFilesAndALaterLaunchKeepsThem)
{
    const fs::path& docs = m_documents.path();
    for (const char* name : {"PC.txt", "iOS.txt", "Xbox.txt", "favs.txt"})
        EXPECT_EQ(readFile(docs / name), "") << name;
    // Created as "f10 false 1"; the featured list's first showing has counted once since.
    EXPECT_EQ(readFile(docs / "hasRated.txt"), "f10 false 2");

    std::ofstream(docs / "favs.txt") << "P:PC_V:1.9_I:5_H:Big cave_S:abc_\n";
    std::ofstream(docs / "PC.txt") << ".5.\n";
    AppHarness second(laterLaunch());
    second.launch();
    ASSERT_TRUE(second.runUntilText(kFeaturedShown, 2000));
    EXPECT_EQ(readFile(docs / "favs.txt"), "P:PC_V:1.9_I:5_H:Big cave_S:abc_\n");
    EXPECT_EQ(readFile(docs / "PC.txt"), ".5.\n");
    EXPECT_EQ(readFile(docs / "hasRated.txt"), "f10 false 3");
}

TEST_F(EarlierRun, OfflineItOpensAtOnceWithTheOldDatabaseAndSaysSo)
{
    AppHarness harness(laterLaunch());
    harness.network().fail();
    harness.launch();
    ASSERT_TRUE(harness.runUntilText(kFeaturedShown, 200));
    EXPECT_TRUE(harness.hasText("Internet connection required"));
    EXPECT_TRUE(harness.hasText("This app requires an internet connection to display all the latest seeds."));
    EXPECT_EQ(requestsContaining(harness, "checkStat"), 0u);
    EXPECT_TRUE(harness.state().stat);
    EXPECT_TRUE(harness.alertPress("Ok"));
}

TEST_F(EarlierRun, ASlowDownloadIsOvertakenByTheFallbackAndItsLateEndChangesNothing)
{
    AppHarness harness(laterLaunch());
    harness.network().delay(12000, "db.sqlite");
    harness.launch();
    harness.advance(9900);
    EXPECT_FALSE(harness.hasText(kFeaturedShown)) << "the fallback comes at the tenth tick";
    harness.advance(200);
    EXPECT_TRUE(harness.hasText(kFeaturedShown));
    EXPECT_FALSE(harness.state().doDownload);

    harness.advance(3000);
    EXPECT_EQ(requestsContaining(harness, "checkStat"), 0u) << "the late download sends no status request";
    EXPECT_EQ(harness.stagehand().getCurrScene(), kFeaturedScene);
    EXPECT_TRUE(harness.state().stat);
}

TEST(Startup, TheFirstScreenShownIsToldOnceAfterTheFrameThatShowsItInPlaceOfTheSplash)
{
    AppHarness harness({.launch = LaunchNow::No});
    // Frames are drawn, as in a window.
    harness.engine().setRenderer(makeRenderer(RenderTarget::Headless, harness.engine()));
    harness.launch();
    Owner listening;
    std::optional<std::uint64_t> framesWhenInPlace;
    harness.engine().events().addListener(listening, Stagehand::kOrganizeImagesEvent, [&](const RuntimeEvent&) {
        if (!framesWhenInPlace)
            framesWhenInPlace = harness.engine().framesDrawn();
    });
    struct Told {
        SceneName scene;
        bool splashShown;
        std::uint64_t frames;
    };
    std::vector<Told> told;
    harness.startup().whenFirstScreenShown([&] {
        told.push_back({harness.stagehand().getCurrScene(), harness.app().context().launchPicture.get() != nullptr,
                        harness.engine().framesDrawn()});
    });
    ASSERT_TRUE(harness.runUntilText(kFeaturedShown, 2000));
    harness.advance(500);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].scene, kFeaturedScene);
    EXPECT_FALSE(told[0].splashShown);
    ASSERT_TRUE(framesWhenInPlace);
    EXPECT_EQ(told[0].frames, *framesWhenInPlace + 1) << "told before the screen's frame, or frames after it";

    harness.stagehand().changeScene(kMoreScene);
    harness.advance(1000);
    EXPECT_EQ(harness.stagehand().getCurrScene(), kMoreScene);
    EXPECT_EQ(told.size(), 1u);
}

TEST(Startup, OnlyAStatusOfExactlyFalseTurnsPicturesOn)
{
    struct Case {
        const char* body;
        bool picturesOff;
    };
    for (auto [body, picturesOff] :
         {Case{"False", false}, Case{"True", true}, Case{"false", true}, Case{"False ", true}, Case{"", true}}) {
        AppHarness harness({.launch = LaunchNow::No});
        harness.network().setBody(body, "checkStat");
        harness.launch();
        ASSERT_TRUE(harness.runUntilText(kFeaturedShown, 2000)) << body;
        EXPECT_EQ(harness.state().stat, picturesOff) << '"' << body << '"';
    }
}

TEST(Startup, FailedDownloadsAreRetriedWithAGrowingPauseUntilOneArrives)
{
    AppHarness harness({.launch = LaunchNow::No});
    harness.network().fail("db.sqlite");
    harness.launch();
    harness.advance(500);
    // Tried at once, then after 250 ms; the next try waits 500 ms more.
    EXPECT_EQ(requestsContaining(harness, "db.sqlite"), 2u);
    harness.advance(8500);
    // 0, 0.25, 0.75, 1.75, 3.75, 6.75 s: about a try a second at worst, not hundreds.
    EXPECT_EQ(requestsContaining(harness, "db.sqlite"), 6u);
    EXPECT_FALSE(harness.hasText(kFeaturedShown));

    harness.network().clearSwitches();
    EXPECT_TRUE(harness.runUntilText(kFeaturedShown, StartupSequence::kLongestRetryMs + 500));
    EXPECT_EQ(requestsContaining(harness, "checkStat"), 1u);
}

TEST(Startup, APushTokenThatArrivesAfterTheFirstScreenIsStillSent)
{
    AppHarness harness;
    ASSERT_TRUE(harness.runUntilText(kFeaturedShown, 2000));
    ASSERT_EQ(requestsContaining(harness, "addUser="), 0u) << "the token comes later than the first screen here";

    harness.advance(PushRegistration::kDelayMs + 100);
    std::string token = PushRegistration::tokenFor(harness.state().udid);
    EXPECT_EQ(harness.state().pushtoken, token);
    EXPECT_EQ(requestsContaining(harness, "addUser=" + harness.state().udid + "&pushtoken=" + token), 1u);
}

// A first run cannot open a database it doesn't have: the splash says the service can't be reached while
// the app keeps trying, and it opens as soon as a database has arrived, the offline alert gone with it.
TEST(Startup, AFirstRunOfflineSaysSoKeepsTryingAndOpensWhenTheNetworkComesBack)
{
    AppHarness harness({.launch = LaunchNow::No});
    harness.network().fail();
    harness.launch();
    harness.advance(11000);
    EXPECT_TRUE(harness.hasText("Internet connection required"));
    EXPECT_TRUE(harness.hasText(StartupSequence::kUnreachable));
    EXPECT_TRUE(harness.hasText(StartupSequence::kTryAgain));
    EXPECT_FALSE(harness.hasText("Fetching the seed catalogue")) << "nothing spins while nothing can arrive";
    EXPECT_EQ(harness.stagehand().getCurrScene(), kNoScene);
    // One attempt at a time, with growing pauses between them, the fallback's tick starting no extra one.
    EXPECT_LE(requestsContaining(harness, "db.sqlite"), 7u);

    harness.network().clearSwitches();
    ASSERT_TRUE(harness.runUntilText(kFeaturedShown, StartupSequence::kLongestRetryMs + 1000));
    EXPECT_FALSE(harness.hasText(StartupSequence::kUnreachable));
    EXPECT_FALSE(harness.hasText("Internet connection required")) << "the alert no longer applies";
}

TEST(Startup, TryAgainOnTheSplashAsksAtOnce)
{
    AppHarness harness({.launch = LaunchNow::No});
    harness.network().fail();
    harness.launch();
    ASSERT_TRUE(harness.alertPress("Ok"));
    harness.advance(11000);
    // Pauses have grown to their ceiling: the next try on its own is up to three seconds away.
    std::size_t tries = requestsContaining(harness, "db.sqlite");
    harness.network().clearSwitches();
    harness.network().delay(400, "db.sqlite");
    ASSERT_TRUE(harness.tapText(StartupSequence::kTryAgain));
    EXPECT_EQ(requestsContaining(harness, "db.sqlite"), tries + 1);
    EXPECT_TRUE(harness.hasText("Fetching the seed catalogue")) << "the spinner turns while the try is under way";
    EXPECT_TRUE(harness.runUntilText(kFeaturedShown, 1000));
}

TEST(Startup, AFirstDownloadSlowerThanTheFallbackOpensTheAppWhenItArrives)
{
    AppHarness harness({.launch = LaunchNow::No});
    harness.network().delay(12000, "db.sqlite");
    harness.launch();
    harness.advance(11900);
    EXPECT_TRUE(harness.hasText("Fetching the seed catalogue"));
    EXPECT_FALSE(harness.hasText(kFeaturedShown));
    EXPECT_EQ(requestsContaining(harness, "db.sqlite"), 1u) << "the download under way is awaited, not doubled";
    // The status request goes unanswered: the app opens with the database all the same.
    harness.network().drop("checkStat");
    EXPECT_TRUE(harness.runUntilText(kFeaturedShown, 500));
}

} // namespace
} // namespace wk
