/*
 * Fills empty stores with generated demo data and checks it from three sides: the rows in the
 * store, the picture files on disk and the answers of a router over the same folder. Each test
 * makes a ScratchStore, runs generateDemo on it once and then reads back what was written; a
 * second run into a filled store has to fail. Uploads still waiting are followed until they are
 * rejected, and the painter is tested by itself for giving the same pixels for the same input.
 */
#include "ServiceFixture.hpp"

#include "data/Categories.hpp"
#include "seedservice/actions/AdminCommands.hpp"
#include "seedservice/core/Platforms.hpp"
#include "seedservice/demo/DemoCatalogue.hpp"
#include "seedservice/pictures/ScreenshotPainter.hpp"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

namespace {

// A fresh store in its own folder, for generating into.
struct ScratchStore {
    // The process id keeps test runs at the same time apart, and the name keeps two stores within
    // one test apart. Whatever an earlier process with the same id left is removed first, because
    // generateDemo needs an empty store.
    explicit ScratchStore(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / ("seedservice-demo-" + std::to_string(getpid()) + "-" + name))
    {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        auto opened = seedservice::Store::open(dir / "store.sqlite");
        EXPECT_TRUE(opened.ok());
        // The store is optional because it can only be opened once its folder exists, which is
        // after the members are initialised.
        store.emplace(std::move(opened.value()));
    }
    ~ScratchStore()
    {
        // Closes the database before its folder is deleted; left to the member's own destructor,
        // it would close only afterwards.
        store.reset();
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    std::optional<seedservice::Store> store;
};

// Expects ids to run from 1 to perPlatform without a gap on each platform. A missing seed is
// recorded as a failure and left out, so callers that go by index check the size first.
std::vector<seedservice::SeedRecord> allSeeds(seedservice::Store& store, int perPlatform)
{
    std::vector<seedservice::SeedRecord> seeds;
    for (std::string_view platform : wk::kPlatformKeys) {
        for (int id = 1; id <= perPlatform; ++id) {
            auto found = store.seed(std::string(platform), id);
            EXPECT_TRUE(found.ok() && found.value().has_value()) << platform << " " << id;
            if (found.ok() && found.value().has_value())
                seeds.push_back(*found.value());
        }
    }
    return seeds;
}

// Serves both to compare the seeds of two runs and to label a failure with the seed it concerns.
std::string summary(const seedservice::SeedRecord& seed)
{
    return seed.platform + "|" + seed.seed + "|" + seed.header + "|" + seed.directions + "|" + seed.version + "|" +
        seed.categories + "|" + std::to_string(seed.pictures) + "|" + std::to_string(seed.stars);
}

} // namespace

TEST(DemoCatalogueTest, IsDeterministicAndPlausible)
{
    constexpr int kPerPlatform = 60;
    ScratchStore first("first");
    ScratchStore second("second");
    // Both stores get the same options, so any difference between their seeds would come from
    // something other than the input.
    seedservice::DemoOptions options{kPerPlatform, 7, false};
    ASSERT_TRUE(seedservice::generateDemo(*first.store, first.dir, options).ok());
    ASSERT_TRUE(seedservice::generateDemo(*second.store, second.dir, options).ok());

    auto seeds = allSeeds(*first.store, kPerPlatform);
    auto again = allSeeds(*second.store, kPerPlatform);
    // Three platforms of 60 seeds make 180. The sizes have to match before the loop below indexes
    // both lists together.
    ASSERT_EQ(seeds.size(), 3u * kPerPlatform);
    ASSERT_EQ(again.size(), seeds.size());
    for (std::size_t i = 0; i < seeds.size(); ++i)
        EXPECT_EQ(summary(seeds[i]), summary(again[i]));

    auto versions = first.store->versions().value();
    std::vector<std::string> listed;
    for (const auto& version : versions)
        listed.push_back(version.platform + " " + version.version +
                         (version.latest == seedservice::Latest::Yes ? "*" : ""));
    // The star marks a latest version, and a platform may have several, as PC does. 0.10 comes
    // after 0.9, which sorting the names as text would not give.
    EXPECT_EQ(listed,
              (std::vector<std::string>{"PC 1.6", "PC 1.7", "PC 1.8*", "PC 1.9*", "iOS 0.8", "iOS 0.9", "iOS 0.10*",
                                        "Xbox TU12", "Xbox TU13", "Xbox TU14*"}));

    int manyComments = 0;
    std::set<std::string> titles;
    for (const auto& seed : seeds) {
        SCOPED_TRACE(summary(seed));
        // Seeds refer to versions by name, so each name has to be listed for the seed's own
        // platform.
        EXPECT_TRUE(std::any_of(versions.begin(), versions.end(), [&](const auto& v) {
            return v.platform == seed.platform && v.version == seed.version;
        }));
        auto categories = wk::categoriesOf(seed.platform);
        EXPECT_TRUE(std::any_of(categories.begin(), categories.end(), [&](std::string_view name) {
            return seed.categories.find(name) != std::string::npos;
        }));
        // With one to five stars a vote, the total lies between votes and five times votes: 10
        // votes allow 10 to 50 stars, and no votes allow only 0.
        EXPECT_GE(seed.stars, seed.votes);
        EXPECT_LE(seed.stars, 5 * seed.votes);
        EXPECT_GE(seed.pictures, 0);
        EXPECT_LE(seed.pictures, 4);
        EXPECT_NE(seed.directions.find("X: "), std::string::npos);
        EXPECT_FALSE(seed.seed.empty());
        titles.insert(seed.header);
        auto comments = first.store->comments(seed.platform, {seedservice::SeedKey::Kind::Catalogue, seed.id});
        // Counts the seeds with more than 45 comments; a single one in the whole catalogue is
        // enough for the check after the loop.
        manyComments += comments.ok() && comments.value().size() > 45 ? 1 : 0;
    }
    EXPECT_GT(manyComments, 0);
    // Titles may repeat, but of 180 seeds at least 91 have to differ.
    EXPECT_GT(titles.size(), seeds.size() / 2);

    seedservice::Router router(*first.store, first.dir);
    auto news = nlohmann::json::parse(router.handle({"GET", "/seedscript.php", "getNews=Y", ""}).body);
    EXPECT_GE(news.size(), 3u);
    // Decoded, the query asks for Xbox uploads WHERE version='TU14' AND status='approved' ORDER BY
    // id DESC, so the last row is the one with the smallest id.
    auto uploads = nlohmann::json::parse(
        router
            .handle({"GET", "/seedscript.php",
                     "getUserUploads=Yes&platform=Xbox&sqlQuery=WHERE%20version%3D%27TU14%27%20AND%20status%3D%27"
                     "approved%27%20ORDER%20BY%20id%20DESC&start=0&pop=50",
                     ""})
            .body);
    EXPECT_GT(uploads.size(), 1u);
    EXPECT_LT(uploads.back()[0].get<int>(), 12);

    // The store is no longer empty, so this run has to fail, and the count below shows that it
    // added nothing before giving up.
    EXPECT_FALSE(seedservice::generateDemo(*first.store, first.dir, options).ok());
    EXPECT_EQ(first.store->countSeeds("PC").value(), kPerPlatform);
}

TEST(DemoCatalogueTest, PaintsEveryPictureItsRowsName)
{
    ScratchStore scratch("painted");
    ASSERT_TRUE(seedservice::generateDemo(*scratch.store, scratch.dir, {3, 1, true}).ok());
    // Pictures that differ in content nearly always differ in compressed size, so more than one
    // size shows that they are not all the same image.
    std::set<std::uintmax_t> sizes;
    int pictures = 0;
    for (const auto& seed : allSeeds(*scratch.store, 3)) {
        for (int n = 1; n <= seed.pictures; ++n) {
            // Pictures are numbered from 1 and the number follows the filename directly: a seed
            // with 2 pictures has to have name1.jpg and name2.jpg.
            auto file =
                scratch.dir / "seeds" / seed.platform / seed.version / (seed.filename + std::to_string(n) + ".jpg");
            SDL_Surface* surface = IMG_Load(file.c_str());
            ASSERT_NE(surface, nullptr) << file;
            EXPECT_EQ(surface->w, seedservice::kScreenshotWidth);
            EXPECT_EQ(surface->h, seedservice::kScreenshotHeight);
            SDL_FreeSurface(surface);
            sizes.insert(std::filesystem::file_size(file));
            ++pictures;
        }
    }
    EXPECT_GT(pictures, 2);
    EXPECT_GT(sizes.size(), 1u);
    auto upload = scratch.store->upload(1);
    ASSERT_TRUE(upload.ok() && upload.value().has_value());
    const auto& record = *upload.value();
    ASSERT_GT(record.pictures, 0);
    // An upload's folder is its date cut in two: 2026-12-03 becomes 2026/12-03.
    EXPECT_TRUE(std::filesystem::exists(scratch.dir / "seeds/user_uploads" / record.platform / record.version /
                                        record.date.substr(0, 4) / record.date.substr(5) /
                                        (record.filename + "1.jpg")));
}

TEST(DemoCatalogueTest, APendingUploadsPicturesWaitUnservedUntilAVerdict)
{
    ScratchStore scratch("pending");
    ASSERT_TRUE(seedservice::generateDemo(*scratch.store, scratch.dir, {3, 1, true, 4}).ok());
    auto waiting = scratch.store->waitingUploads();
    ASSERT_TRUE(waiting.ok() && !waiting.value().empty());
    const auto& upload = waiting.value().front();
    std::string first = upload.filename + "1.jpg";
    // Until a verdict the pictures lie in a folder named by the upload's id, outside the seeds
    // folder that holds the published ones.
    std::filesystem::path pending = scratch.dir / "pending" / std::to_string(upload.id);
    EXPECT_TRUE(std::filesystem::exists(pending / first));
    EXPECT_FALSE(std::filesystem::exists(scratch.dir / "seeds/user_uploads" / upload.platform / upload.version /
                                         upload.date.substr(0, 4) / upload.date.substr(5) / first));
    // Rejecting has to remove the whole pending folder, not only the picture checked above.
    ASSERT_TRUE(seedservice::rejectUpload(*scratch.store, scratch.dir, upload.id).ok());
    EXPECT_FALSE(std::filesystem::exists(pending));
}

TEST(ScreenshotPainterTest, EachSeedTextPaintsItsOwnWorld)
{
    auto first = seedservice::paintWorldMap("Glacier", 1, 64, 48);
    EXPECT_EQ(first.rgb, seedservice::paintWorldMap("Glacier", 1, 64, 48).rgb);
    // The text counts letter by letter, so a capital alone makes another world; in the next check
    // only the number differs.
    EXPECT_NE(first.rgb, seedservice::paintWorldMap("glacier", 1, 64, 48).rgb);
    EXPECT_NE(first.rgb, seedservice::paintWorldMap("Glacier", 2, 64, 48).rgb);
}
