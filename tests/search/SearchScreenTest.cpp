#include "data/SearchIndex.hpp"
#include "data/SeedDatabase.hpp"
#include "seedservice/catalogue/CatalogueExport.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"
#include "tests/featured/FeaturedFixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace wk {
namespace {

constexpr const char* kPreparing = "Preparing search…";
constexpr Point kNext{292, 458};
constexpr Point kPrevious{28, 458};
constexpr Point kSeedBack{30, 42};

seedservice::SeedRecord seedOf(std::int64_t id, std::string seed, std::string header, std::string directions,
                               std::string user, std::string categories, std::string platform = "PC",
                               std::string version = "1.8")
{
    seedservice::SeedRecord record = testSeed(id, std::move(platform), std::move(version));
    record.seed = std::move(seed);
    record.header = std::move(header);
    record.directions = std::move(directions);
    record.user = std::move(user);
    record.categories = std::move(categories);
    return record;
}

std::vector<seedservice::SeedRecord> catalogue()
{
    return {
        seedOf(1, "glacier-001", "Frozen lake", "Walk north.", "tester", "Caves"),
        seedOf(2, "8675309", "Höhlensee caves", "A lake in a cave.", "anna", "Caves"),
        seedOf(3, "867abc", "Desert temple", "Near the river bend.", "tester", "Deserts", "PC", "1.7"),
        seedOf(4, "village777", "River village", "Blacksmith at spawn.", "tester", "Villages"),
        seedOf(5, "islands", "Castle island", "Swim east to the river.", "Zoë", "Islands, Survival"),
        seedOf(6, "867ios", "River on iOS", "Pocket river.", "tester", "Caves", "iOS", "0.10"),
    };
}

std::string fileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The real search and seed page over a small catalogue; the other screens are stand-ins.
class SearchTest : public FeaturedTest {
protected:
    SearchTest()
        : FeaturedTest({kCategoriesScene, kContactScene, kMoreScene, kUserUploadsScene})
    {}

    void openSearch()
    {
        ASSERT_TRUE(harness.tapText("Search"));
        ASSERT_TRUE(settle());
        ASSERT_EQ(currentScene(), kSearchScene);
    }

    // The index is built on a thread of its own, in real time; the screen says when it is in use.
    bool waitForIndex()
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            harness.advance(300);
            if (!harness.hasText(kPreparing))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The keyboard covers the tab bar: return puts it away first.
    void leaveForFeatured()
    {
        harness.key(Key::Return);
        harness.advance(400);
        ASSERT_TRUE(harness.tapText("PC"));
        ASSERT_TRUE(settle());
        ASSERT_EQ(currentScene(), kFeaturedScene);
        // Every so many visits the list asks for a store rating.
        harness.advance(500);
        if (harness.hasText("Nope")) {
            ASSERT_TRUE(harness.alertPress("Nope"));
        }
    }

    void typeAfresh(const std::string& text)
    {
        // The field takes typing while it has the keyboard; a fresh visit starts empty with it up.
        openSearch();
        harness.type(text);
        harness.advance(100);
    }

    // The seed texts the results show, top to bottom.
    std::vector<std::string> resultSeeds(const std::vector<std::string>& among)
    {
        std::vector<std::string> shown;
        for (const std::string& text : harness.texts()) {
            if (std::find(among.begin(), among.end(), text) != among.end())
                shown.push_back(text);
        }
        return shown;
    }
};

const std::vector<std::string> kSeedTexts{"glacier-001", "8675309", "867abc", "village777", "islands", "867ios"};

TEST_F(SearchTest, FindsByPrefixWordsAccentsAndCategoriesBestFirstThenNewest)
{
    open(catalogue());
    openSearch();
    EXPECT_TRUE(harness.hasText("Search seeds"));
    ASSERT_TRUE(waitForIndex());

    struct Case {
        const char* typed;
        std::vector<std::string> found;
        const char* note;
    };
    const Case cases[] = {
        {"867", {"867abc", "8675309"}, "2 seeds found"},
        {"GLACIER", {"glacier-001"}, "1 seed found"},
        {"temple", {"867abc"}, "1 seed found"},
        {"hohlensee", {"8675309"}, "1 seed found"},
        {"survival", {"islands"}, "1 seed found"},
        {"zoe", {"islands"}, "1 seed found"},
        {"castle river", {"islands"}, "1 seed found"},
        // The title's match comes first; the others newest first.
        {"river", {"village777", "islands", "867abc"}, "3 seeds found"},
        {"zzz", {}, "No seeds found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        leaveForFeatured();
        typeAfresh(c.typed);
        EXPECT_EQ(resultSeeds(kSeedTexts), c.found);
        EXPECT_TRUE(harness.hasText(c.note));
    }
    // An older version is shown with its version, as in the older-versions list.
    leaveForFeatured();
    typeAfresh("867a");
    EXPECT_TRUE(harness.hasText("867abc"));
    EXPECT_TRUE(harness.hasText("1.7"));
}

TEST_F(SearchTest, SearchesTheCatalogueItselfUntilTheIndexIsReady)
{
    open(catalogue());
    openSearch();
    ASSERT_TRUE(waitForIndex());
    leaveForFeatured();
    // A catalogue put in place since the index was built (its time of change moves) is not indexed yet.
    std::filesystem::last_write_time(harness.documents() / kSeedDatabaseFile,
                                     std::filesystem::file_time_type::clock::now());
    openSearch();
    EXPECT_TRUE(harness.hasText(kPreparing));
    harness.type("hohl");
    harness.advance(100);
    EXPECT_EQ(resultSeeds(kSeedTexts), std::vector<std::string>{"8675309"});
    ASSERT_TRUE(waitForIndex());
    EXPECT_EQ(resultSeeds(kSeedTexts), std::vector<std::string>{"8675309"});
    EXPECT_TRUE(harness.hasText("1 seed found"));
}

TEST_F(SearchTest, WaitsForTheIndexWithNothingToWakeForThenShowsItsResultsOnceBuilt)
{
    // Large enough that a new index is still being built when the screen has settled.
    open(testSeeds(20000));
    openSearch();
    ASSERT_TRUE(waitForIndex());
    // The build runs in real time beside the screen's frames, so on a busy machine it may end before the
    // screen has settled: then the catalogue is touched again, which starts another build.
    for (int tries = 0; tries < 5 && !harness.hasText(kPreparing); ++tries) {
        leaveForFeatured();
        std::filesystem::last_write_time(harness.documents() / kSeedDatabaseFile,
                                         std::filesystem::file_time_type::clock::now() +
                                             std::chrono::seconds(tries + 1));
        typeAfresh("seed1199");
        harness.key(Key::Return);
        harness.advance(400);
    }
    ASSERT_TRUE(harness.hasText(kPreparing)) << "the index was built before the screen settled, five times";
    Engine& engine = harness.engine();
    auto wake = engine.nextWakeMs();
    EXPECT_FALSE(wake) << "wakes " << *wake - engine.now() << " ms from now while the index is built";

    // Frame by frame, so a completion the screen had to look for would show as a timer above.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (harness.hasText(kPreparing) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        harness.advance(Engine::kFrameMs);
    }
    ASSERT_FALSE(harness.hasText(kPreparing));
    EXPECT_TRUE(harness.hasText("11 seeds found"));
    for (const char* shown : {"seed11999", "seed11998"})
        EXPECT_TRUE(harness.hasText(shown)) << shown;
}

TEST_F(SearchTest, RebuildsTheIndexForANewCatalogueAndNeverWritesTheCatalogue)
{
    open(catalogue());
    openSearch();
    ASSERT_TRUE(waitForIndex());
    leaveForFeatured();
    std::string before = fileBytes(harness.documents() / kSeedDatabaseFile);

    ASSERT_TRUE(harness.store().insertSeeds({seedOf(7, "newcomer", "Mushroom fields", "Sail west.", "kim", "Islands")},
                                            seedservice::UnknownVersions::Refuse));
    ASSERT_TRUE(seedservice::exportCatalogue(harness.store(), harness.serviceData()));
    // Entering a list fetches the catalogue in the background.
    openSearch();
    leaveForFeatured();
    harness.advance(2000);
    std::string after = fileBytes(harness.documents() / kSeedDatabaseFile);
    ASSERT_NE(after, before) << "the new catalogue did not arrive";

    openSearch();
    harness.type("mushroom");
    ASSERT_TRUE(waitForIndex());
    harness.advance(100);
    EXPECT_EQ(resultSeeds({"newcomer"}), std::vector<std::string>{"newcomer"});
    EXPECT_TRUE(harness.hasText("1 seed found"));
    EXPECT_EQ(fileBytes(harness.documents() / kSeedDatabaseFile), after);
}

TEST_F(SearchTest, ArrowsWalkTheResultsAndBackKeepsTheText)
{
    open(catalogue());
    openSearch();
    ASSERT_TRUE(waitForIndex());
    harness.type("river");
    harness.advance(100);
    ASSERT_TRUE(harness.tapText("islands"));
    ASSERT_TRUE(settle());
    ASSERT_EQ(currentScene(), kSeedScene);
    EXPECT_TRUE(harness.hasText("Swim east to the river."));

    harness.tap(kNext.x, kNext.y);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.hasText("Near the river bend."));
    // The last result: the page bounces and stays.
    harness.tap(kNext.x, kNext.y);
    ASSERT_TRUE(settle());
    harness.advance(500);
    EXPECT_TRUE(harness.hasText("Near the river bend."));
    for (int step = 0; step < 2; ++step) {
        harness.tap(kPrevious.x, kPrevious.y);
        ASSERT_TRUE(settle());
    }
    EXPECT_TRUE(harness.hasText("Blacksmith at spawn."));

    harness.tap(kSeedBack.x, kSeedBack.y);
    ASSERT_TRUE(settle());
    ASSERT_EQ(currentScene(), kSearchScene);
    EXPECT_TRUE(harness.hasText("river"));
    EXPECT_FALSE(harness.hasText("Search seeds"));
    EXPECT_EQ(resultSeeds(kSeedTexts), (std::vector<std::string>{"village777", "islands", "867abc"}));
}

TEST_F(SearchTest, PagesAThousandMatchesAndBackReturnsToTheSamePlace)
{
    open(testSeeds(1000));
    openSearch();
    ASSERT_TRUE(waitForIndex());
    harness.type("seed");
    harness.key(Key::Return);
    harness.advance(400);
    EXPECT_TRUE(harness.hasText("1000 seeds found"));
    // Newest first: a seed string prefix ranks every seed alike.
    ASSERT_TRUE(harness.expectOrder({"seed1000", "seed999", "seed998"}));

    scrollToEnd();
    ASSERT_TRUE(harness.hasText("Load more"));
    EXPECT_EQ(lastSeedShown(), "seed951");
    ASSERT_TRUE(harness.tapText("Load more"));
    harness.advance(100);
    scrollToEnd();
    ASSERT_TRUE(harness.hasText("Load more"));
    EXPECT_EQ(lastSeedShown(), "seed926");

    auto opened = lastSeedShown();
    ASSERT_TRUE(opened);
    ASSERT_TRUE(harness.tapText(*opened));
    ASSERT_TRUE(settle());
    ASSERT_EQ(currentScene(), kSeedScene);
    EXPECT_EQ(harness.state().pageTable.size(), 1000u);
    harness.tap(kSeedBack.x, kSeedBack.y);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.hasText("seed"));
    EXPECT_TRUE(harness.hasText("Load more"));
    EXPECT_EQ(lastSeedShown(), opened);
}

// A keystroke reads only what its first page needs; the rest of a large result comes in over the next frames,
// and a result opened before then still walks every match.
TEST_F(SearchTest, ALargeResultShowsItsFirstPageAtOnceAndItsCountOnceAllAreRead)
{
    open(testSeeds(12000));
    openSearch();
    ASSERT_TRUE(waitForIndex());
    harness.type("seed");
    EXPECT_TRUE(harness.expectOrder({"seed12000", "seed11999", "seed11998"}));
    EXPECT_FALSE(harness.hasText("12000 seeds found")) << "not all read in the keystroke's frame";
    harness.advance(300);
    EXPECT_TRUE(harness.hasText("12000 seeds found"));

    harness.key(Key::Backspace);
    harness.type("d");
    ASSERT_FALSE(harness.hasText("12000 seeds found"));
    harness.key(Key::Return);
    ASSERT_TRUE(harness.tapText("seed11999"));
    ASSERT_TRUE(settle());
    ASSERT_EQ(currentScene(), kSeedScene);
    EXPECT_EQ(harness.state().pageTable.size(), 12000u);
}

} // namespace
} // namespace wk
