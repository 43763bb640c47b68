#include "app/tour.hpp"

#include "app/App.hpp"
#include "platform/driver/Driver.hpp"
#include "platform/driver/Gestures.hpp"
#include "platform/driver/ScreenReader.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "scenes/stagehand.hpp"
#include "state/AppFolders.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace wk {
namespace {

// What a step waits for: the scene on show at rest, with the list state the step's taps lead to and a text
// only that screen shows.
struct Screen {
    std::string name; // for the failure message
    SceneName scene; // kNoScene for the splash
    std::string platform = {};
    std::string sort = {}; // empty: whichever sort the list shows
    std::string text = {};
};

// Gone: from this step on, every request finds no connection, as on a trip without one.
enum class Network { Kept, Gone };

struct TourStep {
    std::string actions; // driver lines, run before the wait
    Screen screen;
    std::string shot = {}; // none for a step that only leads to the next; numbered in walking order
    double limitMs = 5000;
    // Frames run once the screen is up, so what still moves on it comes to rest before the shot.
    double settleMs = 0;
    Network network = Network::Kept;
};

Screen featured(const std::string& platform, const std::string& sort = {})
{
    std::string name = "the featured list of " + platform + (sort.empty() ? "" : " sorted by " + sort);
    return {name, kFeaturedScene, platform, sort, "Sort by:"};
}

Screen shown(const std::string& name, SceneName scene, const std::string& text) { return {name, scene, {}, {}, text}; }

const Screen kMoreMenu = shown("the More menu", kMoreScene, "Tell a friend");
const Screen kSeedPage = shown("the seed page", kSeedScene, "Seed:");
const Screen kPhotoPicker = shown("the photo library", kContactScene, "Photos");

// The seed page scrolled down to its comments, where "Seed:" is out of view.
const Screen kSeedPageScrolled = shown("the seed page", kSeedScene, "");
const Screen kCategories = shown("the categories", kCategoriesScene, "Categories");
const Screen kUserUploads = shown("the user uploads", kUserUploadsScene, "Sort by:");
const Screen kNicknameChooser = shown("the nickname chooser", kSeedScene, "Choose a nickname");

// A seed and a nickname of their own each run: a service an earlier tour ran against counts that run's
// upload and nickname as taken, and one started by hand keeps its store from one run to the next. Steps
// name them "{seed}" and "{nickname}".
std::vector<std::pair<std::string, std::string>> runFills()
{
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    auto stamp = std::to_string(seconds.count() % 100000);
    return {{"{seed}", "Sunrise Valley " + stamp}, {"{nickname}", "Tourist" + stamp}};
}

// The walk is a chain of stretches, each starting and ending on the featured list, so a screen joins the
// tour as a few more steps here.
const std::vector<TourStep>& tourSteps()
{
    static const std::vector<TourStep> steps{
        // A first installation: the splash, the featured list of each platform, each sort order, two pages
        // more, and the rating prompt, which a fresh installation shows at the tenth showing of the list.
        {"", shown("the splash", kNoScene, "Worldkeys"), "splash.png", 2000},
        {"", featured("PC", "new"), "featured-pc.png", 15000, 400},
        {"tap \"iOS\"", featured("iOS", "new"), "featured-ios.png", 5000, 400},
        {"tap \"Xbox\"", featured("Xbox", "new"), "featured-xbox.png", 5000, 400},
        {"tap \"PC\"", featured("PC", "new")},
        {"tap \"Ratings\"", featured("PC", "rating"), "sort-ratings.png", 5000, 400},
        {"tap \"Favorited\"", featured("PC", "favourited"), "sort-favorited.png", 5000, 400},
        {"tap \"New\"", featured("PC", "new"), "sort-new.png", 5000, 400},
        {"drag-until \"Load more\" 160,400 -> 160,60 60\ntap \"Load more\"\n"
         "drag-until \"Load more\" 160,400 -> 160,60 60\ntap \"Load more\"\n"
         "drag-until \"Load more\" 160,400 -> 160,60 60",
         featured("PC", "new"), "after-two-load-more.png", 5000, 400},
        {"tap \"Ratings\"", featured("PC", "rating")},
        {"tap \"New\"", featured("PC", "new")},
        {"tap \"Ratings\"",
         {"the rating prompt", kFeaturedScene, "PC", "rating", "Rate this app"},
         "rating-prompt.png"},
        {"alert-press \"Nope\"", featured("PC", "rating")},
        // The More tab, the news and the two information pages, then done back to the list.
        {"tap 280,450", kMoreMenu, "more.png", 3000, 500},
        {"tap \"News\"", shown("the news", kNewsScene, "Stay up to date with the latest Worldkeys news."), "news.png",
         5000, 500},
        {"tap 31,42", kMoreMenu, {}, 3000, 500},
        {"tap \"About\"", shown("the about page", kAboutScene, "Version"), "about.png", 3000, 500},
        {"tap 31,42", kMoreMenu, {}, 3000, 500},
        {"tap \"What is a seed?\"", shown("the seed information page", kInfoScene, "World seeds"), "info.png", 3000,
         500},
        {"tap 31,42", kMoreMenu, {}, 3000, 500},
        {"tap 31,42", featured("PC"), {}, 3000},
        // The newest seed's page, its second screenshot, a rating and a new favourite, then back to the list.
        {"tap \"New\"", featured("PC", "new"), {}, 5000, 400},
        {"tap 160,140", kSeedPage, "seed-page.png", 10000, 600},
        {"drag 260,180 -> 80,180", kSeedPage, "seed-after-swipe.png", 5000, 600},
        {"tap 263,313", shown("the rating alert", kSeedScene, "Thank you for your rating."), "seed-rating-alert.png",
         5000, 300},
        {"alert-press \"Ok\"\ntap 292,42", shown("the favourite alert", kSeedScene, "Seed added to favourites"),
         "seed-favourite-alert.png", 5000, 300},
        {"alert-press \"Ok\"\ntap 30,42", featured("PC"), {}, 3000},
        // A seed with more than 45 comments before and after "Load more comments", the arrows, a comment
        // written under a new nickname over the keyboard, and the share menu, then back to the list.
        // The demo's most talked-about current seed stands eighth by favourites, in view without a scroll
        // whose glide a slow machine would carry past it.
        {"tap \"Favorited\"", featured("PC", "favourited"), {}, 5000, 600},
        {"tap \"Frozen Basin by the Sea\"", kSeedPage, {}, 10000, 600},
        {"drag-until \"Load more comments\" 160,400 -> 160,60 80",
         shown("the comments", kSeedScene, "Load more comments"), "seed-comments.png", 5000, 1500},
        {"tap \"Load more comments\"", kSeedPageScrolled, "seed-more-comments.png", 5000, 300},
        {"tap 292,458", kSeedPage, {}, 10000, 500},
        {"tap 28,458", kSeedPage, {}, 10000, 900},
        {"tap 32,305\nwait 400\ntype \"Found the pyramid right away, thanks!\"", kSeedPageScrolled, "compose-bar.png",
         5000, 300},
        {"tap 287,242", kNicknameChooser, {}, 5000, 300},
        {"type \"{nickname}\"", kNicknameChooser, "nickname-chooser.png"},
        {"tap 110,203", shown("the comment confirmation", kSeedScene, "Your comment has been sent!"),
         "comment-sent.png", 5000, 300},
        {"alert-press \"Ok\"\nwait 400\ntap 160,458", shown("the share menu", kSeedScene, "Share this seed by:"),
         "share-menu.png", 5000, 500},
        {"tap 160,440\nwait 500\ntap 30,42", featured("PC"), {}, 3000},
        // The suggest form, empty, then filled in with two screenshots from the photo library (--photos; the
        // picker's first two thumbnails sit at 41,105 and 120,105, the second slot box at 283,117), the
        // question its done button asks before throwing that away, its reminder and the upload's end, which
        // returns to the list.
        {"tap 295,42", shown("the suggest form", kContactScene, "Suggest seed"), "suggest-empty.png", 3000, 400},
        {"tap \"Enter your name\"\ntype \"Alex\"\nkey return\nwait 300\n"
         "tap \"Enter seed id\"\ntype \"{seed}\"\nkey return\nwait 300\ntap \"PC 1.9\"",
         shown("the seed's availability", kContactScene, "Available"),
         {},
         5000},
        {"tap 127,131", kPhotoPicker, {}, 3000, 400},
        {"tap 41,105\nwait 800\ntap 283,117\ntap 127,131", kPhotoPicker, {}, 3000, 400},
        {"tap 120,105\nwait 800", shown("the filled suggest form", kContactScene, "Available"), "suggest-filled.png"},
        {"tap 289,42", shown("the discard question", kContactScene, "Discard this suggestion?"),
         "suggest-discard-question.png", 3000, 300},
        {"alert-press \"Keep editing\"", shown("the filled suggest form", kContactScene, "Available"), {}, 3000, 300},
        {"tap 287,451", shown("the reminder", kContactScene, "Reminder"), "suggest-reminder.png", 3000, 300},
        {"alert-press \"Ok\"", shown("the upload's end", kContactScene, "Upload completed"), "suggest-completed.png",
         10000, 300},
        {"alert-press \"Ok\"", featured("PC"), {}, 3000},
        // A favourite of another platform, two categories and the list they narrow, the older versions and
        // the favourites with a row's delete button shown, then back to the list.
        {"tap \"iOS\"", featured("iOS"), {}, 5000, 400},
        {"tap 160,140", kSeedPage, {}, 10000, 600},
        {"tap 292,42", shown("the favourite alert", kSeedScene, "Seed added to favourites")},
        {"alert-press \"Ok\"\ntap 30,42", featured("iOS"), {}, 3000, 600},
        {"tap \"PC\"", featured("PC"), {}, 3000, 600},
        {"tap 26,42", kCategories, {}, 3000, 700},
        {"tap \"Deserts\"\ntap \"Floating mountains\"", kCategories, "categories-pc.png", 3000, 200},
        {"tap 31,42", featured("PC"), "featured-two-categories.png", 3000, 700},
        {"tap 26,42", kCategories, {}, 3000, 700},
        {"tap \"Older versions\"", shown("the older versions", kOlderVersionsScene, ""), "older-versions.png", 3000,
         700},
        {"tap 31,42", kCategories, {}, 3000, 700},
        {"tap \"Favorites\"", shown("the favourites", kFavouritesScene, ""), {}, 3000, 700},
        {"drag 230,89 -> 110,89", shown("the favourites", kFavouritesScene, ""), "favourites.png", 3000, 400},
        {"tap 31,42", kCategories, {}, 3000, 700},
        {"tap 31,42", featured("PC"), {}, 3000},
        // The user uploads through the list's switch, sorted by rating, then back through the switch.
        {"tap 190,42", kUserUploads, {}, 5000, 1500},
        {"tap \"Ratings\"", kUserUploads, "user-uploads-ratings.png", 5000, 1500},
        {"tap 130,42", featured("PC"), {}, 3000},
        // The search: empty with the keyboard up, then the results of a word as it is typed, and with the
        // keyboard put away.
        {"tap \"Search\"", shown("the search", kSearchScene, "Search seeds"), "search-empty.png", 5000, 400},
        {"type \"frozen\"", shown("the search results", kSearchScene, "seeds found"), "search-results.png", 10000, 400},
        {"key return", shown("the search results", kSearchScene, "seeds found"), "search-results-all.png", 3000, 400},
        {"tap \"PC\"", featured("PC"), {}, 3000},
        // Last, as the network goes for good: the favourites, and the first seed page's favourite from the
        // screenshots the device kept, its rating and comments saying they need a connection.
        {"tap 26,42", kCategories, {}, 3000, 700, Network::Gone},
        {"tap \"Favorites\"", shown("the favourites", kFavouritesScene, ""), {}, 3000, 700},
        {"tap 160,139", shown("a favourite's page offline", kSeedScene, "Rating needs a connection"),
         "favourite-offline.png", 5000, 900},
        {"drag 160,400 -> 160,250", shown("a favourite's page offline", kSeedScene, "Comments need a connection"),
         "favourite-offline-comments.png", 3000, 900},
    };
    return steps;
}

bool isShowing(App& app, Engine& engine, const Screen& screen)
{
    Stagehand& stagehand = app.stagehand();
    const AppState& state = app.state();
    if (stagehand.isChangingScene() || stagehand.getCurrScene() != screen.scene)
        return false;
    if (!screen.platform.empty() && state.platform != screen.platform)
        return false;
    auto sort = state.cat.find(state.platform);
    if (!screen.sort.empty() && (sort == state.cat.end() || sort->second != screen.sort))
        return false;
    return screen.text.empty() || findVisibleText(visibleTexts(engine), screen.text).has_value();
}

// Every request ends at once without an answer, as when the device has no connection.
std::unique_ptr<Transport> unreachableNetwork()
{
    auto network = std::make_unique<InProcessTransport>([](const HttpRequest&) { return HttpResponse{}; });
    network->fail();
    return network;
}

} // namespace

int runTour(App& app, Engine& engine, const std::filesystem::path& folder)
{
    if (auto made = ensureFolder(folder); !made) {
        std::cerr << "worldkeys: " << made.error() << '\n';
        return Driver::kUnreadable;
    }
    DriverOptions options;
    options.outputFolder = folder;
    options.pace = Pace::RealTime;
    Driver driver(engine, options);
    const auto fills = runFills();
    auto play = [&](std::string lines) {
        for (const auto& [name, value] : fills) {
            if (auto at = lines.find(name); at != std::string::npos)
                lines.replace(at, name.size(), value);
        }
        auto script = Driver::parseText(lines, "tour");
        return script ? driver.run(script.value()) : Driver::kUnreadable;
    };
    const auto& steps = tourSteps();
    auto total = std::count_if(steps.begin(), steps.end(), [](const TourStep& step) { return !step.shot.empty(); });
    int shots = 0;
    for (const auto& step : steps) {
        if (step.network == Network::Gone)
            engine.setTransport(unreachableNetwork());
        if (!step.actions.empty())
            if (int failed = play(step.actions))
                return failed;
        std::string shot;
        if (!step.shot.empty()) {
            char number[16];
            std::snprintf(number, sizeof number, "%02d-", ++shots);
            shot = number + step.shot;
        }
        if (!runFrames(
                engine, [&] { return isShowing(app, engine, step.screen); }, step.limitMs, options.pace)) {
            std::cerr << "worldkeys: the tour stopped: " << step.screen.name << " did not come up within "
                      << step.limitMs / 1000 << " s" << (shot.empty() ? "" : " (for " + shot + ")")
                      << "; nothing more was saved\n";
            return Driver::kFailed;
        }
        if (shot.empty())
            continue;
        if (step.settleMs > 0)
            runFor(engine, step.settleMs, options.pace);
        if (int failed = play("shot " + shot))
            return failed;
        // A line a shot, so a run of a minute shows how far it has come.
        std::cout << "tour: " << shots << " of " << total << ": " << (folder / shot).string() << std::endl;
    }
    return 0;
}

} // namespace wk
