/*
 * Makes seed and upload records for tests, puts a catalogue into the harness's service, launches
 * the app over it and reads back what the app shows, sends and stores. The order matters:
 * publishSeeds() has to finish before the launch, and launchWith() keeps to that. After it a test
 * opens a page with openFrom() or tapRow(), waits with settle(), and then asks its questions.
 * Those about pictures, spinners and text prefixes walk the display tree through collect(), while
 * the others read the request log, the documents folder or the visible texts.
 */
#include "tests/seed/SeedFixture.hpp"

#include "platform/core/TextFile.hpp"
#include "platform/display/Image.hpp"
#include "platform/display/Text.hpp"
#include "platform/driver/ScreenReader.hpp"
#include "platform/widgets/ActivityIndicator.hpp"
#include "scenes/stagehand.hpp"
#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/pictures/ScreenshotPainter.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace wk {

namespace {

// Gathers the shown objects of type T, depth first and each parent before its children. The
// pointers are borrowed from the display tree, so use them before the app runs on and may drop the
// objects.
template<typename T>
void collect(const DisplayObject& object, std::vector<const T*>& out)
{
    // A hidden group hides what is inside it, so the whole branch is skipped.
    if (!object.isShown())
        return;
    if (auto* found = dynamic_cast<const T*>(&object))
        out.push_back(found);
    // Not an else branch: a match may itself be a group with further matches inside.
    if (auto* group = dynamic_cast<const Group*>(&object)) {
        for (const auto& child : group->children())
            collect(*child, out);
    }
}

} // namespace

seedservice::SeedRecord pageSeed(std::int64_t id, int pictures, std::string platform, std::string version)
{
    char name[16];
    // Pads to at least three digits: 1 gives seed001 and 1234 gives seed1234. The header below is
    // not padded, so id 1 has "Header 1". The cast makes the argument fit %lld whatever type
    // int64_t is.
    std::snprintf(name, sizeof name, "seed%03lld", static_cast<long long>(id));
    seedservice::SeedRecord seed;
    seed.platform = std::move(platform);
    seed.id = id;
    seed.seed = name;
    seed.header = "Header " + std::to_string(id);
    seed.user = "tester";
    seed.directions = "Walk north from spawn " + std::to_string(id) + ".";
    seed.filename = "shot" + std::to_string(id) + "-";
    seed.pictures = pictures;
    seed.version = std::move(version);
    seed.categories = "Caves";
    return seed;
}

// Only builds the record; no picture files are put on the service for it.
std::shared_ptr<const UploadRecord> upload(std::int64_t id, int pictures, std::string filename)
{
    auto record = std::make_shared<UploadRecord>();
    record->id = id;
    record->seed = "upload" + std::to_string(id);
    record->user = "visitor";
    record->directions = "An island of one's own.";
    record->filename = std::move(filename);
    record->header = "Upload " + std::to_string(id);
    record->pictures = pictures;
    record->version = "1.8";
    record->date = "2024-03-05";
    return record;
}

// Starts with no seeds and does not launch, so that launchWith() can publish the test's own
// catalogue first.
SeedPageTest::SeedPageTest()
    : harness(HarnessOptions{.seedsPerPlatform = 0, .launch = LaunchNow::No})
{}

SeedPageTest::~SeedPageTest() = default;

void publishSeeds(AppHarness& harness, const std::vector<seedservice::SeedRecord>& seeds)
{
    ASSERT_TRUE(harness.store().insertSeeds(seeds, seedservice::UnknownVersions::AddAsOlder));
    // The export reads the store, so the seeds must already be in it.
    ASSERT_TRUE(seedservice::exportCatalogue(harness.store(), harness.serviceData()));
    // Small pictures: the gallery draws every screenshot at 320 x 212 whatever its size.
    for (const auto& seed : seeds) {
        // Files are numbered from 1 and stop at 10, so a record that claims 12 pictures gets ten.
        // The first for seed 1 is seeds/PC/1.8/shot1-1.jpg.
        for (int n = 1; n <= seed.pictures && n <= 10; ++n) {
            auto file = harness.serviceData() / "seeds" / seed.platform / seed.version /
                (seed.filename + std::to_string(n) + ".jpg");
            std::filesystem::create_directories(file.parent_path());
            ASSERT_TRUE(seedservice::writeJpeg(seedservice::paintWorldMap(seed.seed, n, 64, 42), file));
        }
    }
}

void SeedPageTest::launchWith(const std::vector<seedservice::SeedRecord>& seeds)
{
    publishSeeds(harness, seeds);
    harness.launch();
    ASSERT_TRUE(harness.engine().runUntil(
        [this] { return currentScene() == kFeaturedScene && !harness.stagehand().isChangingScene(); }, 15000));
    // False means that pictures are on, which tests of screenshots rely on.
    ASSERT_FALSE(harness.state().stat);
}

// Returns while the page is still sliding in, so callers wait before they tap. The state is filled
// before the scene change because the page is opened from it.
void SeedPageTest::openFrom(SceneName list, std::vector<PageEntry> entries, int which)
{
    AppState& state = harness.state();
    state.scene = list;
    state.pageTable = std::move(entries);
    state.which = which;
    harness.stagehand().changeScene(kSeedScene, SceneEffect::MoveFromRight);
}

void SeedPageTest::tapRow(const std::string& seedText) { ASSERT_TRUE(harness.tapText(seedText)); }

bool SeedPageTest::settle()
{
    // One frame lets a change that was just asked for begin; without it the wait could end before
    // anything had started.
    harness.advance(Engine::kFrameMs);
    return harness.engine().runUntil(
        [this] { return !harness.stagehand().isChangingScene() && harness.network().pendingCount() == 0; }, 5000);
}

SceneName SeedPageTest::currentScene() { return harness.stagehand().getCurrScene(); }

// A missing file reads as an empty text, so the two cannot be told apart here.
std::string SeedPageTest::documentText(const std::string& name)
{
    return readTextFile(harness.documents() / name).value_or("");
}

std::vector<const Image*> SeedPageTest::picturesNamed(const std::string& prefix)
{
    std::vector<const Image*> all;
    collect(harness.engine().stage(), all);
    std::vector<const Image*> named;
    for (const Image* image : all) {
        // True only when the name begins with the prefix. "buttons/choose" would also match
        // buttons/chooseDisabled.png, so give the extension to mean one picture.
        if (image->source().name.rfind(prefix, 0) == 0)
            named.push_back(image);
    }
    return named;
}

int SeedPageTest::spinnersShown()
{
    std::vector<const ActivityIndicator*> spinners;
    collect(harness.engine().stage(), spinners);
    return static_cast<int>(spinners.size());
}

// Counts from the start of the harness and is never reset, so a later check sees earlier requests
// too.
int SeedPageTest::requestsWith(const std::string& part)
{
    int count = 0;
    for (const HttpRequest& request : harness.network().sent())
        count += request.url.find(part) != std::string::npos ? 1 : 0;
    return count;
}

std::vector<std::string> SeedPageTest::documentScreenshots()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(harness.documents())) {
        if (entry.path().extension() == ".jpg")
            names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified. Sorting is by characters, which puts shot1-10.jpg before
    // shot1-2.jpg.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<Box> SeedPageTest::textBox(const std::string& text)
{
    // Takes the first text that matches in full; a part of a longer text does not count.
    for (const VisibleText& shown : visibleTexts(harness.engine())) {
        if (shown.text == text)
            return shown.box;
    }
    return std::nullopt;
}

int SeedPageTest::textsStartingWith(const std::string& prefix)
{
    std::vector<const Text*> texts;
    collect(harness.engine().stage(), texts);
    return static_cast<int>(std::count_if(texts.begin(), texts.end(),
                                          [&](const Text* text) { return text->text().rfind(prefix, 0) == 0; }));
}

} // namespace wk
