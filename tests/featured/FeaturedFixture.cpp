/*
 * Launches the app over a catalogue made from the seeds a test gives, brings the featured list on
 * show, and then offers ways to drag the list and read it back. open has to succeed first, because
 * the other helpers work on the running app. Texts are read through the screen reader and pictures
 * by walking the stage tree. Both are read afresh on each call, so a result describes the screen
 * at that moment and goes stale with the next drag or scene change.
 */
#include "tests/featured/FeaturedFixture.hpp"

#include "data/LocalFiles.hpp"
#include "data/Platform.hpp"
#include "data/SeedDatabase.hpp"
#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/driver/ScreenReader.hpp"
#include "scenes/SceneModule.hpp"
#include "scenes/SceneRegistry.hpp"
#include "scenes/stagehand.hpp"
#include "screens/featured.hpp"
#include "seedservice/catalogue/CatalogueExport.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace wk {

namespace {

constexpr float kRowHeight = 40;

// How the seed page's stand-in names the entry it was asked for: "28", "iOS 7" or "u12".
std::string entryName(const PageEntry& entry)
{
    if (auto* id = std::get_if<std::int64_t>(&entry))
        return std::to_string(*id);
    if (auto* favourite = std::get_if<FavouriteRef>(&entry))
        return favourite->platform + " " + std::to_string(favourite->id);
    // The last case dereferences the shared pointer, so an upload entry must not hold null.
    return "u" + std::to_string(std::get<std::shared_ptr<const UploadRecord>>(entry)->id);
}

// A stand-in for a screen that is not under test: its name, and on the seed page the id it shows.
class StandInModule : public SceneModule {
public:
    StandInModule(AppContext& context, SceneName name)
        : m_context(context)
        , m_name(name)
    {}

    std::unique_ptr<DisplayObject> newScreen(const SceneParams&) override
    {
        AppState& state = m_context.state;
        state.prevScene = state.scene;
        state.scene = m_name;
        auto screen = std::make_unique<Group>();
        screen->add<Rect>(320, 480, Color::rgb(0x000000));
        std::string title = m_name.str();
        // state.which counts from 1, so 1 names pageTable[0]. A value of 0 or one past the table's
        // end leaves the bare scene name as title instead of reading outside the table.
        if (m_name == kSeedScene && state.which >= 1 && static_cast<std::size_t>(state.which) <= state.pageTable.size())
            title += " " + entryName(state.pageTable[static_cast<std::size_t>(state.which - 1)]);
        screen->add<Text>(m_context.engine.fonts(), title).setPosition(20, 100);
        auto& back = screen->add<Text>(m_context.engine.fonts(), "Back");
        back.setPosition(20, 200);
        // The handler captures the module, not the screen, so the module must outlive the screens
        // it makes. prevScene is read when the tap comes, not when the screen is built.
        back.onTap = [this](const TapEvent&) {
            m_context.stagehand.changeScene(m_context.state.prevScene, SceneEffect::MoveFromLeft);
            return true;
        };
        return screen;
    }

private:
    AppContext& m_context;
    SceneName m_name;
};

// Walks the tree depth first and adds the images that are shown. The pointers are borrowed from
// the tree, so use them before the app runs on and may rebuild it.
void collectImages(const DisplayObject& object, std::vector<const Image*>& out)
{
    if (auto* image = dynamic_cast<const Image*>(&object)) {
        if (image->isShown())
            out.push_back(image);
    }
    if (auto* group = dynamic_cast<const Group*>(&object)) {
        for (const auto& child : group->children())
            collectImages(*child, out);
    }
}

} // namespace

// Pads the id to three digits: 7 gives "seed007". lastSeedShown relies on the resulting length of
// seven, so keep test ids at 999 or below.
std::string seedName(std::int64_t id)
{
    char name[16];
    std::snprintf(name, sizeof name, "seed%03lld", static_cast<long long>(id));
    return name;
}

seedservice::SeedRecord testSeed(std::int64_t id, std::string platform, std::string version)
{
    seedservice::SeedRecord seed;
    seed.platform = std::move(platform);
    seed.id = id;
    seed.seed = seedName(id);
    seed.header = "Header " + std::to_string(id);
    seed.user = "tester";
    seed.directions = "Walk north.";
    seed.filename = "shot" + std::to_string(id) + "-";
    seed.version = std::move(version);
    seed.categories = "Caves";
    return seed;
}

std::vector<seedservice::SeedRecord> testSeeds(int count, std::string platform)
{
    std::vector<seedservice::SeedRecord> seeds;
    // Ids run from 1 to count, so with the list's newest-first order the last seed made is the
    // first row. The platform is copied for each seed because the loop needs it again.
    for (int id = 1; id <= count; ++id)
        seeds.push_back(testSeed(id, platform, platform == "PC" ? "1.8" : platform == "iOS" ? "0.10" : "TU14"));
    return seeds;
}

// The harness starts without seeds and without launching, which leaves open the chance to fill the
// store before the app reads it.
FeaturedTest::FeaturedTest(std::vector<SceneName> standIns)
    : harness(HarnessOptions{.seedsPerPlatform = 0, .launch = LaunchNow::No})
    , m_standIns(std::move(standIns))
{}

FeaturedTest::~FeaturedTest() = default;

// The order matters: the export must see the inserted seeds, and the launch must find the export.
// A failed ASSERT in here returns from open but not from the test that called it, so the test's
// own checks still run.
void FeaturedTest::open(const std::vector<seedservice::SeedRecord>& seeds)
{
    if (!seeds.empty()) {
        ASSERT_TRUE(harness.store().insertSeeds(seeds, seedservice::UnknownVersions::Refuse));
    }
    ASSERT_TRUE(seedservice::exportCatalogue(harness.store(), harness.serviceData()));
    harness.launch();
    AppContext& context = harness.app().context();
    SceneRegistry& scenes = harness.app().scenes();
    if (!scenes.contains(kFeaturedScene))
        registerFeatured(scenes, context);
    // The factory takes the name by value because the loop variable is gone by the time a scene is
    // made; the context is held by reference and belongs to the launched app.
    for (SceneName name : m_standIns)
        scenes.add(name, [&context, name] { return std::make_unique<StandInModule>(context, name); });
    auto listShown = [this] { return currentScene() == kFeaturedScene && !harness.stagehand().isChangingScene(); };
    // If the app's own start reaches the list within 15 seconds, nothing has to be set up by hand.
    if (harness.engine().runUntil(listShown, 15000))
        return;
    // Without a start-up sequence, what it would leave behind when it opens the list: the catalogue on
    // the device, the local files, the row counts and the versions.
    std::filesystem::copy_file(harness.serviceData() / kSeedDatabaseFile, harness.documents() / kSeedDatabaseFile,
                               std::filesystem::copy_options::overwrite_existing);
    createLocalFiles(harness.documents());
    auto database = SeedDatabase::open(harness.documents() / kSeedDatabaseFile);
    ASSERT_TRUE(database.ok());
    AppState& state = harness.state();
    for (auto platform : kPlatformKeys)
        state.numrows[std::string(platform)] = database.value().countRows(platform);
    auto versions = database.value().loadVersions();
    state.versions = versions.versions;
    state.allVersions = versions.allVersions;
    harness.stagehand().changeScene(kFeaturedScene);
    ASSERT_TRUE(settle());
    ASSERT_EQ(currentScene(), kFeaturedScene);
}

// Runs one frame first so that a change just asked for can begin; without it the wait could end
// before the change had started. Returns false if the change still runs after 3000 ms.
bool FeaturedTest::settle()
{
    harness.advance(Engine::kFrameMs);
    return harness.engine().runUntil([this] { return !harness.stagehand().isChangingScene(); }, 3000);
}

int FeaturedTest::picturesShown(const std::string& name)
{
    std::vector<const Image*> images;
    collectImages(harness.engine().stage(), images);
    return static_cast<int>(
        std::count_if(images.begin(), images.end(), [&](const Image* image) { return image->source().name == name; }));
}

std::vector<Point> FeaturedTest::picturePositions(const std::string& name)
{
    std::vector<const Image*> images;
    collectImages(harness.engine().stage(), images);
    std::vector<Point> positions;
    for (const Image* image : images) {
        if (image->source().name == name)
            positions.push_back(image->stagePosition());
    }
    return positions;
}

std::vector<std::string> FeaturedTest::missingPictures()
{
    std::vector<const Image*> images;
    collectImages(harness.engine().stage(), images);
    std::vector<std::string> missing;
    for (const Image* image : images) {
        if (!image->isLoaded())
            missing.push_back(image->source().name);
    }
    return missing;
}

SceneName FeaturedTest::currentScene() { return harness.stagehand().getCurrScene(); }

bool FeaturedTest::scrollTo(const std::string& text)
{
    for (int attempt = 0; attempt < 60; ++attempt) {
        auto top = textTop(text);
        // Between 100 and 380 the text is well inside the list, so a tap on it lands on its row.
        if (top && *top > 100 && *top < 380)
            return true;
        // Drags upward only, so a text above the current position is not found; after 60 tries the
        // result is false.
        harness.drag({160, 380}, {160, 230}, 700);
        harness.advance(1500);
    }
    return false;
}

// The end is reached when a drag leaves the same last seed on screen as the one before. With no
// seed text at all, the first comparison already matches and the loop stops after one drag.
void FeaturedTest::scrollToEnd()
{
    std::optional<std::string> last;
    for (int attempt = 0; attempt < 60; ++attempt) {
        harness.drag({160, 400}, {160, 100}, 500);
        harness.advance(1500);
        auto now = lastSeedShown();
        if (now == last)
            return;
        last = now;
    }
}

std::optional<std::string> FeaturedTest::lastSeedShown()
{
    std::optional<std::string> last;
    for (const std::string& text : harness.texts()) {
        if (text.rfind("seed", 0) == 0 && text.size() == 7)
            last = text;
    }
    return last;
}

std::optional<float> FeaturedTest::textTop(const std::string& text)
{
    // Takes the first match that still has a visible part. The value is the top of the whole box,
    // so for a clipped text it can lie above the part that shows.
    for (const VisibleText& shown : visibleTexts(harness.engine())) {
        if (shown.text == text && shown.visibleBox.height > 0)
            return shown.box.y;
    }
    return std::nullopt;
}

// Collects the pictures whose top lies in the row's band: with the text at y 200 that is from 195
// up to, but not including, 235. Star kinds are counted separately, so stars drawn over each other
// all count. Gives nullopt when the text is not on show, and zero counts when the row has no such
// pictures.
std::optional<RowPictures> FeaturedTest::rowPictures(const std::string& seedText)
{
    auto top = textTop(seedText);
    if (!top)
        return std::nullopt;
    // The seed text sits near the top of its row; the row reaches one row height down.
    float rowTop = *top - 5;
    std::vector<const Image*> images;
    collectImages(harness.engine().stage(), images);
    RowPictures pictures;
    for (const Image* image : images) {
        float y = image->stagePosition().y;
        if (y < rowTop || y >= rowTop + kRowHeight)
            continue;
        const std::string& name = image->source().name;
        if (name == "stars/smallFull.png")
            ++pictures.fullStars;
        else if (name == "stars/smallHalf.png")
            ++pictures.halfStars;
        else if (name == "stars/smallEmpty.png")
            ++pictures.emptyStars;
        else if (name.rfind("markers/", 0) == 0) {
            pictures.marker = name;
            pictures.markerAlpha = image->effectiveAlpha();
        }
    }
    return pictures;
}

} // namespace wk
