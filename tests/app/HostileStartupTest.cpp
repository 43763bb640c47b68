// Start-up against a network, a catalogue and a machine that misbehave: the app ends usable, keeps the
// last good data and says what is going on.

#include "tests/harness/AppHarness.hpp"

#include "app/SplashPictures.hpp"
#include "app/StartupSequence.hpp"
#include "data/SeedDatabase.hpp"
#include "platform/core/TextFile.hpp"
#include "platform/driver/ScreenReader.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/widgets/ActivityIndicator.hpp"
#include "service/Downloads.hpp"
#include "tests/seedservice/SmallDisk.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

namespace wk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFeaturedShown = "Sort by:";
constexpr const char* kSplashName = "Worldkeys";

// Counts over everything sent since the harness was made, and matches any address that holds the
// part. "db.sqlite" therefore also counts requests for "db.sqlite.sha256", while "db.sqlite?a="
// counts only whole downloads.
std::size_t requestsContaining(AppHarness& harness, const std::string& part)
{
    const auto& sent = harness.network().sent();
    return static_cast<std::size_t>(
        std::count_if(sent.begin(), sent.end(), [&](const HttpRequest& r) { return r.url.find(part) != r.url.npos; }));
}

// Bytes of a sound SQLite file that is not a seed catalogue.
std::string foreignDatabase(const fs::path& folder, const std::string& schema)
{
    // The name is fixed, so a file left under it goes first; otherwise CREATE TABLE would fail on
    // a table that already exists.
    fs::path file = folder / "foreign.sqlite";
    fs::remove(file);
    {
        // The inner scope closes the connection before the bytes are read, so the file is complete
        // by then.
        SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(schema);
    }
    auto bytes = readTextFile(file).value();
    fs::remove(file);
    return bytes;
}

// Draws nothing; notes what a person would have seen in each frame, and how many requests had gone out.
class FrameRecorder final : public Renderer {
public:
    struct Frame {
        std::vector<std::string> texts;
        std::size_t requestsSent;
    };

    // Both references must outlive the recorder, which the engine owns once it is set as its
    // renderer.
    FrameRecorder(Engine& engine, const InProcessTransport& network)
        : m_engine(engine)
        , m_network(network)
    {}

    bool pumpEvents(InputDispatcher&) override { return true; }
    bool waitForInput(double) override { return true; }
    void render(const Group&, const Group&) override
    {
        // The request count is copied at the moment of drawing, so a test can later tell which
        // requests came after which frame. The groups passed in are not looked at; the texts come
        // from the engine.
        Frame frame{{}, m_network.sent().size()};
        for (auto& text : visibleTexts(m_engine))
            frame.texts.push_back(text.text);
        frames.push_back(std::move(frame));
    }
    bool screenshot(const fs::path&) override { return false; }
    bool capture(const DisplayObject&, int, int, const fs::path&) override { return false; }

    // Open to the test, which keeps a reference to it after handing the recorder itself to the
    // engine.
    std::vector<Frame> frames;

private:
    Engine& m_engine;
    const InProcessTransport& m_network;
};

// Matches a whole text, not a part of one.
bool shows(const FrameRecorder::Frame& frame, const std::string& text)
{
    return std::ranges::find(frame.texts, text) != frame.texts.end();
}

// A device that has run the app before and holds a good database.
class EarlierDevice : public testing::Test {
protected:
    // Runs one complete, successful start in m_documents. The header is set before the launch so
    // that the first download already carries the tag, and the harness is gone when this returns,
    // so a later one has the folder to itself. The bytes kept in m_goodCopy are what the tests
    // compare against.
    void SetUp() override
    {
        AppHarness first({.launch = LaunchNow::No, .documents = m_documents.path()});
        first.network().setHeader("ETag", "\"catalogue-1\"", "db.sqlite");
        first.launch();
        ASSERT_TRUE(first.runUntilText(kFeaturedShown, 2000));
        m_goodCopy = readTextFile(database()).value();
    }

    fs::path database() const { return m_documents.path() / "db.sqlite"; }
    // Does not launch by itself, so a test can first make the network misbehave.
    HarnessOptions laterLaunch() { return {.launch = LaunchNow::No, .documents = m_documents.path()}; }

    // Belongs to the fixture, so it outlives each harness a test body makes on the same folder.
    TemporaryFolder m_documents = std::move(TemporaryFolder::create().value());
    std::string m_goodCopy;
};

// Tells a file left alone from one replaced by another with the same bytes, which a comparison of
// contents cannot do. Gives 0 when the file cannot be looked up.
ino_t inodeOf(const fs::path& file)
{
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(EarlierDevice, AnUnchangedCatalogueIsNotSentAgainAndStartUpGoesOnAsAfterANewOne)
{
    // The rest of the test depends on this tag having been stored by the start in SetUp.
    EXPECT_EQ(readTextFile(databaseTagFile(m_documents.path())), "\"catalogue-1\"");

    AppHarness harness(laterLaunch());
    harness.network().setStatus(304, "db.sqlite");
    harness.launch();
    ASSERT_TRUE(harness.runUntilText(kFeaturedShown, 2000)) << "opened well before the fallback";
    // The 304 answers the tag's address too, so the whole file is asked for.
    const auto& sent = harness.network().sent();
    auto whole = std::find_if(sent.begin(), sent.end(),
                              [](const HttpRequest& r) { return r.url.find("db.sqlite?a=") != std::string::npos; });
    ASSERT_NE(whole, sent.end()) << "the cache-buster stays";
    const HttpRequest& download = *whole;
    // The service's own validator, and the catalogue's content tag that names a delta from it.
    std::string sentTags = findHeader(download.headers, "If-None-Match").value_or("");
    // The expected prefix ends in the opening quote of a second tag, so this checks the order as
    // well: the service's tag comes first and another follows the comma.
    EXPECT_TRUE(sentTags.starts_with("\"catalogue-1\", \"")) << sentTags;
    auto contentTag = readTextFile(databaseContentTagFile(m_documents.path()));
    ASSERT_TRUE(contentTag);
    EXPECT_NE(sentTags.find(*contentTag), std::string::npos) << sentTags;
    EXPECT_TRUE(download.acceptGzip);
    EXPECT_EQ(download.maxBytes, kMaxDatabaseBytes);
    // Start-up went on to its next request after the 304, and did so once.
    EXPECT_EQ(requestsContaining(harness, "checkStat"), 1u);
    EXPECT_EQ(readTextFile(database()), m_goodCopy);
}

TEST_F(EarlierDevice, ADatabaseWithoutTheCatalogueNeverReplacesTheGoodOne)
{
    // Each schema gets further than the one before: no expected table at all, then the expected
    // tables with columns missing, then every table and column by name but a "PC" whose rows have
    // no end, so that counting them would never return.
    const std::string schemas[] = {
        "CREATE TABLE unrelated(x)",
        "CREATE TABLE PC(id, seed); CREATE TABLE iOS(id); CREATE TABLE Xbox(id); CREATE TABLE Versions(platform)",
        // Every table present, but "PC" a view that never ends.
        "CREATE TABLE iOS(id, seed, header, user, directions, filename, pictures, votes, stars, version, categories,"
        " favourited); CREATE TABLE Xbox AS SELECT * FROM iOS; CREATE TABLE Versions(platform, version, latest);"
        " CREATE VIEW PC AS WITH RECURSIVE n(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM n) SELECT id, '' AS seed,"
        " '' AS header, '' AS user, '' AS directions, '' AS filename, 0 AS pictures, 0 AS votes, 0 AS stars,"
        " '' AS version, '' AS categories, 0 AS favourited FROM n",
    };
    for (const auto& schema : schemas) {
        // A new harness for each schema on the same folder, so a database wrongly accepted in one
        // round would also spoil the rounds after it.
        AppHarness harness(laterLaunch());
        // The foreign file is built inside the documents folder but removed again before the
        // launch, so the app meets it only as a download.
        harness.network().setBody(foreignDatabase(m_documents.path(), schema), "db.sqlite");
        harness.launch();
        ASSERT_TRUE(harness.runUntilText(kFeaturedShown, 2000)) << schema;
        EXPECT_EQ(readTextFile(database()), m_goodCopy) << schema;
        // The rows were counted from the copy that was kept, so the list has something to show.
        EXPECT_GT(harness.state().numrows["PC"], 0) << schema;
        EXPECT_EQ(requestsContaining(harness, "db.sqlite?a="), 2u)
            << "one from start-up, one from the list, each after the tag: " << schema;
    }
}

TEST(CatalogueTag, TheListsRefreshSendsTheServicesTagBackAndKeepsTheCopyOnA304)
{
    // The service's own tags and 304, through the in-process network, from a service that does not say its
    // current tag.
    AppHarness harness({.launch = LaunchNow::No});
    harness.network().setStatus(404, "db.sqlite.sha256");
    harness.launch();
    ASSERT_TRUE(harness.runUntilText(kFeaturedShown, 2000));
    fs::path database = harness.documents() / "db.sqlite";
    auto tag = readTextFile(databaseTagFile(harness.documents()));
    ASSERT_TRUE(tag && tag->starts_with("\"")) << "start-up's download kept the service's tag";
    // Taken before the list's own refresh runs, so that the later comparison covers exactly that
    // refresh.
    auto copyInPlace = inodeOf(database);

    // Gives the list's refresh, which follows once the list is up, time to send its request and
    // get the 304.
    harness.advance(500);
    std::vector<HttpRequest> downloads;
    for (const auto& request : harness.network().sent())
        if (request.url.find("db.sqlite?a=") != std::string::npos)
            downloads.push_back(request);
    ASSERT_EQ(downloads.size(), 2u) << "start-up's and the list's";
    EXPECT_FALSE(findHeader(downloads[0].headers, "If-None-Match")) << "nothing held yet";
    EXPECT_EQ(findHeader(downloads[1].headers, "If-None-Match"), tag);
    EXPECT_EQ(inodeOf(database), copyInPlace) << "a 304 leaves the copy in place";
    // The flag has to be cleared on a 304 too, where no new file arrives.
    EXPECT_FALSE(harness.state().isDownloading);
}

TEST(HostileStartup, AStalledFirstDownloadIsGivenUpOnAndTriedAgain)
{
    AppHarness harness({.launch = LaunchNow::No});
    harness.network().stall("db.sqlite");
    harness.launch();
    // The first request takes the whole stall time to be given up, then the first retry delay
    // passes; the last 100 ms let the second request go out.
    harness.advance(InProcessTransport::kDefaultStallMs + StartupSequence::kFirstRetryMs + 100);
    EXPECT_EQ(requestsContaining(harness, "db.sqlite"), 2u) << "the second try comes before the fallback";
    EXPECT_FALSE(harness.hasText(kFeaturedShown));

    harness.network().clearSwitches();
    // The second request went out while the stall was still switched on, so the limit leaves room
    // for it to run out before another try succeeds.
    EXPECT_TRUE(harness.runUntilText(kFeaturedShown, InProcessTransport::kDefaultStallMs + 2000));
}

TEST(HostileStartup, TheWaitingNoticeSitsClearOfTheSplashArt)
{
    // One state of the network, with the texts the splash must then show and the exact number of
    // spinners: one while a download may still come, none when the service cannot be reached.
    struct Case {
        const char* network;
        std::vector<std::string> texts;
        std::size_t spinners;
    };
    const Case cases[] = {
        {"slow", {"Fetching the seed catalogue", "(Make sure you have an internet connection)"}, 1},
        {"down", {StartupSequence::kUnreachable, StartupSequence::kRetriesOnItsOwn, StartupSequence::kTryAgain}, 0},
    };
    for (const Case& c : cases) {
        AppHarness harness({.launch = LaunchNow::No});
        // Made a std::string because comparing two char pointers would compare addresses, not
        // letters.
        if (c.network == std::string("slow"))
            harness.network().delay(20000, "db.sqlite");
        else
            harness.network().fail();
        harness.launch();
        // The notice is due at the fallback tick, so the wait is that many ticks in milliseconds
        // and 100 more.
        harness.advance(StartupSequence::kFallbackTick * StartupSequence::kTickMs + 100);

        auto spinners = harness.spinnersShown();
        ASSERT_EQ(spinners.size(), c.spinners) << c.network;
        for (const ActivityIndicator* spinner : spinners) {
            // The top and bottom edges are both checked, because the spinner has to fit the band
            // between the end of the art and the start of the name. The texts below are held to
            // the same band.
            float spinnerTop = spinner->stagePosition().y;
            EXPECT_GE(spinnerTop, kLaunchArtBottom) << "not on the cube";
            EXPECT_LE(spinnerTop + spinner->height(), kLaunchNameTop);
        }
        for (const std::string& text : c.texts) {
            auto shown = findVisibleText(visibleTexts(harness.engine()), text);
            ASSERT_TRUE(shown) << c.network << ": " << text;
            EXPECT_GE(shown->box.y, kLaunchArtBottom) << text << " stays clear of the cube's point";
            EXPECT_LE(shown->box.y + shown->box.height, kLaunchNameTop) << text;
        }
    }
}

TEST_F(EarlierDevice, ACopyThatCannotBeOpenedIsFetchedWholeNotConfirmedByItsTag)
{
    // An SQLite file starts with a header of 100 bytes, so the cut leaves the header and none of
    // the tables. The stored tags are untouched and still describe the whole file.
    std::filesystem::resize_file(database(), 100);
    AppHarness harness(laterLaunch());
    harness.network().fail("db.sqlite");
    harness.launch();
    harness.advance(StartupSequence::kFallbackTick * StartupSequence::kTickMs + 100);
    ASSERT_TRUE(harness.hasText(StartupSequence::kUnreachable));

    const auto& sent = harness.network().sent();
    auto isWhole = [](const HttpRequest& r) { return r.url.find("db.sqlite?a=") != std::string::npos; };
    auto first = std::find_if(sent.begin(), sent.end(), isWhole);
    ASSERT_NE(first, sent.end());
    EXPECT_TRUE(findHeader(first->headers, "If-None-Match")) << "the first try still trusts the copy";
    // The log keeps growing behind this reference, so its length now marks where the requests of
    // the next try begin.
    std::size_t triedBefore = sent.size();
    harness.network().clearSwitches();
    ASSERT_TRUE(harness.runUntilText(kFeaturedShown, StartupSequence::kLongestRetryMs + 1000));
    // Looks for any address with "db.sqlite", not just the whole download, so that a question for
    // the tag coming first would be found here and fail the check below.
    auto next = std::find_if(sent.begin() + static_cast<std::ptrdiff_t>(triedBefore), sent.end(),
                             [](const HttpRequest& r) { return r.url.find("db.sqlite") != std::string::npos; });
    ASSERT_NE(next, sent.end());
    EXPECT_TRUE(isWhole(*next)) << "the current tag would confirm the broken copy";
    EXPECT_FALSE(findHeader(next->headers, "If-None-Match")) << "a 304 would leave the broken copy in place";
    // The text on screen alone would not prove that the file on disk was replaced by one that
    // opens.
    EXPECT_TRUE(SeedDatabase::open(database()).ok());
}

TEST(HostileStartup, ADeviceHoldingAViewThatNeverEndsStillStarts)
{
    TemporaryFolder documents = std::move(TemporaryFolder::create().value());
    {
        SQLite::Database db((documents.path() / "db.sqlite").string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE Versions(platform, version, latest)");
        // Each view yields 1, 2, 3 and so on without a limit, so a plain count of its rows would
        // hang the start.
        for (const char* platform : {"PC", "iOS", "Xbox"})
            db.exec(std::string("CREATE VIEW ") + platform +
                    " AS WITH RECURSIVE n(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM n) SELECT id FROM n");
    }
    AppHarness harness({.launch = LaunchNow::No, .documents = documents.path()});
    // With the network down, the file on the device is the only database start-up could use.
    harness.network().fail();
    harness.launch();
    harness.advance(200);
    EXPECT_TRUE(harness.hasText(StartupSequence::kUnreachable)) << "the file is refused, not counted without end";
}

TEST(HostileStartup, ADocumentsFolderThatCannotBeWrittenIsNamedOnScreen)
{
    // sysfs takes no new files, not even from root.
    const fs::path unwritable = "/sys";
    AppHarness harness({.launch = LaunchNow::No, .documents = unwritable});
    harness.launch();
    harness.advance(100);
    EXPECT_TRUE(
        harness.hasText("The folder /sys can't be written, so new seeds, favourites and pictures can't be kept."));
    // The alert is put away first; what follows is about the splash beneath it.
    EXPECT_TRUE(harness.alertPress("Ok"));
    // At the fallback, with no database to open, the splash says why it waits.
    harness.advance(StartupSequence::kFallbackTick * StartupSequence::kTickMs);
    EXPECT_TRUE(harness.hasText("Worldkeys cannot save its data"));
    EXPECT_TRUE(harness.hasText("The folder /sys can't be written."));
    // The network works in this test, so a hint about the connection would name the wrong cause.
    EXPECT_FALSE(harness.hasText("(Make sure you have an internet connection)"));
}

TEST(HostileStartup, AFullDocumentsFolderIsSaidOnTheSplashAndTriedAgainOnceThereIsRoom)
{
    constexpr std::size_t kFolderBytes = 4 * 1024 * 1024;
    TemporaryFolder mountPoint = std::move(TemporaryFolder::create().value());
    fs::path documents = mountPoint.path() / "documents";
    // Declared after mountPoint and so destroyed before it: the disk goes first, then the folder
    // that holds it.
    SmallDisk disk(documents, kFolderBytes);
    SKIP_WITHOUT(disk);
    // All but a few kilobytes taken: a byte or two can still be written, a database can't.
    disk.fill();
    fs::path filler = documents / "filler";
    fs::resize_file(filler, fs::file_size(filler) - 8192);
    // The flush matters, since put alone only reaches the stream's buffer and would look good on a
    // full disk too.
    ASSERT_TRUE(std::ofstream(documents / "probe").put('x').flush().good()) << "the folder takes one byte";
    fs::remove(documents / "probe");

    {
        // The harness lives in an inner scope so that the app is gone before the disk under its
        // documents is.
        AppHarness harness({.launch = LaunchNow::No, .documents = documents});
        harness.launch();
        harness.advance(100);
        EXPECT_TRUE(harness.hasText("The folder " + documents.string() +
                                    " is full, so new seeds, favourites and pictures can't be kept."));
        ASSERT_TRUE(harness.alertPress("Ok"));
        harness.advance(StartupSequence::kFallbackTick * StartupSequence::kTickMs);
        EXPECT_TRUE(harness.hasText("Worldkeys cannot save its data"));
        EXPECT_TRUE(harness.hasText("The folder " + documents.string() + " is full."));
        EXPECT_TRUE(harness.spinnersShown().empty()) << "nothing spins while nothing can be kept";

        // Trying while the disk is still full must look at the folder again and come back to the
        // same message, with the button still there for the next try.
        ASSERT_TRUE(harness.tapText(StartupSequence::kTryAgain));
        harness.advance(100);
        EXPECT_TRUE(harness.hasText("The folder " + documents.string() + " is full.")) << "still full";

        // Room is made before the second tap, so the same button now leads to the list without a
        // new launch.
        disk.free();
        ASSERT_TRUE(harness.tapText(StartupSequence::kTryAgain));
        EXPECT_TRUE(harness.runUntilText(kFeaturedShown, 2000));
        EXPECT_FALSE(harness.hasText("Worldkeys cannot save its data"));
    }
}

TEST(HostileStartup, TheSplashIsDrawnBeforeTheProbeAndStaysUntilTheFirstScreenIsUp)
{
    AppHarness harness({.launch = LaunchNow::No});
    // Installed before the launch, or the first frame would go unrecorded.
    auto recorder = std::make_unique<FrameRecorder>(harness.engine(), harness.network());
    // The recorder stays at the same place on the heap when its pointer is moved, so this
    // reference holds until the engine lets the renderer go.
    auto& frames = recorder->frames;
    harness.engine().setRenderer(std::move(recorder));
    harness.launch();
    ASSERT_TRUE(harness.runUntilText(kFeaturedShown, 2000));
    // Some frames more, to cover the moment when the splash gives way to the list.
    harness.advance(100);

    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().requestsSent, 0u) << "the first frame comes before the blocking probe";
    EXPECT_TRUE(shows(frames.front(), kSplashName));
    // Every frame is checked, not just the first and the last, because a gap between the splash
    // and the list could last a single frame.
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(shows(frames[i], kSplashName) || shows(frames[i], kFeaturedShown))
            << "frame " << i << " shows neither the splash nor the list";
    // Ends the recorder while the engine and network it refers to still exist. It takes the frames
    // with it, so this has to stay the last step.
    harness.engine().setRenderer(nullptr);
}

} // namespace
} // namespace wk
