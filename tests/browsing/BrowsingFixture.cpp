/*
 * Drives the categories screen and the lists around it by touch, and reads the outcome from the
 * texts and pictures on show and from the app's state. Navigation helpers tap and then wait for
 * the screen to settle; list helpers drag in steps and let the list rest before they look again.
 */
#include "tests/browsing/BrowsingFixture.hpp"

#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <cmath>

namespace wk {

BrowsingTest::BrowsingTest()
    : FeaturedTest({kSeedScene, kContactScene, kMoreScene, kUserUploadsScene})
{}

// A failed ASSERT leaves only this helper: the calling test records the failure and runs on.
void BrowsingTest::openCategories()
{
    harness.tap(26, 42);
    ASSERT_TRUE(settle());
    ASSERT_EQ(currentScene(), kCategoriesScene);
}

void BrowsingTest::openFromCategories(const std::string& row)
{
    openCategories();
    ASSERT_TRUE(harness.tapText(row));
    ASSERT_TRUE(settle());
}

// Five quick drags of 360 points first take the list back to its top; then up to 40 slower ones of
// 150 points walk down. That step is well under the 380 points between the limits 70 and 450, so a
// row is not jumped over.
bool BrowsingTest::reveal(const std::string& text)
{
    auto whole = [&] {
        auto top = textTop(text);
        return top && *top > 70 && *top < 450;
    };
    if (whole())
        return true;
    for (int attempt = 0; attempt < 5; ++attempt) {
        harness.drag({160, 100}, {160, 460}, 200);
        harness.advance(1500);
    }
    for (int attempt = 0; attempt < 40 && !whole(); ++attempt) {
        harness.drag({160, 400}, {160, 250}, 700);
        harness.advance(1500);
    }
    return whole();
}

// Starts where the list stands, so it must be at its top to be read whole. A drag that brings no
// new text ends the walk.
std::vector<std::string> BrowsingTest::listTexts()
{
    std::vector<std::string> seen;
    auto collect = [&] {
        for (const std::string& text : harness.texts()) {
            if (std::find(seen.begin(), seen.end(), text) == seen.end())
                seen.push_back(text);
        }
    };
    collect();
    for (int attempt = 0; attempt < 40; ++attempt) {
        std::size_t before = seen.size();
        harness.drag({160, 400}, {160, 200}, 500);
        harness.advance(1500);
        collect();
        if (seen.size() == before)
            break;
    }
    return seen;
}

// A tick belongs to the row whose text top is less than 16 points from it in height. A name that
// is not on show gives false, so reveal the row before asking.
bool BrowsingTest::ticked(const std::string& name)
{
    auto top = textTop(name);
    if (!top)
        return false;
    auto ticks = picturePositions("ui/checkBoxTicked.png");
    return std::any_of(ticks.begin(), ticks.end(), [&](Point at) { return std::abs(at.y - *top) < 16; });
}

std::vector<std::string> BrowsingTest::selectedSlots()
{
    std::vector<std::string> slots;
    const auto& selected = harness.state().selectedCategories;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        if (!selected[i].empty())
            slots.push_back(std::to_string(i + 1) + "=" + selected[i]);
    }
    return slots;
}

FavouriteRecord testFavourite(const std::string& platform, std::int64_t id, std::string header, std::string version)
{
    FavouriteRecord favourite;
    favourite.platform = platform;
    favourite.id = std::to_string(id);
    favourite.version = std::move(version);
    favourite.header = header.empty() ? "Header " + std::to_string(id) : std::move(header);
    favourite.seed = platform + "-" + seedName(id);
    return favourite;
}

void BrowsingTest::addFavourite(const std::string& platform, std::int64_t id, const std::string& header,
                                const std::string& version)
{
    // The wk:: is needed: the member of the same name hides the free function.
    ASSERT_TRUE(wk::addFavourite(harness.documents(), testFavourite(platform, id, header, version)));
}

} // namespace wk
