#include "app/tour.hpp"

#include "platform/driver/Driver.hpp"
#include "state/AppFolders.hpp"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace wk {
namespace {

// The walk is a chain of stretches, each starting and ending on the featured list, so a screen joins the
// tour as one more stretch in the table below. Shots are named without a number; the tour numbers them in
// walking order.

// A first installation: the splash, the featured list of each platform, each sort order, two pages more,
// and the rating prompt, which a fresh installation shows at the tenth showing of the list.
constexpr const char* kFeaturedStretch = R"(shot splash.png
until-text "Sort by:" 15000
wait 400
shot featured-pc.png
tap "iOS"
wait 400
shot featured-ios.png
tap "Xbox"
wait 400
shot featured-xbox.png
tap "PC"
tap "Ratings"
wait 400
shot sort-ratings.png
tap "Favorited"
wait 400
shot sort-favorited.png
tap "New"
wait 400
shot sort-new.png
drag-until "Load more" 160,400 -> 160,60 60
tap "Load more"
drag-until "Load more" 160,400 -> 160,60 60
tap "Load more"
drag-until "Load more" 160,400 -> 160,60 60
shot after-two-load-more.png
tap "Ratings"
tap "New"
tap "Ratings"
until-text "Rate this app" 3000
shot rating-prompt.png
alert-press "Nope"
)";

// The More tab, the news and the two information pages, then done back to the list.
constexpr const char* kMoreStretch = R"(wait 400
tap 280,450
until-text "Tell a friend" 3000
wait 500
shot more.png
tap "News"
until-text "Stay up to date with the latest Worldkeys news." 5000
wait 500
shot news.png
tap 31,42
until-text "Tell a friend" 3000
wait 500
tap "About"
until-text "Version" 3000
wait 500
shot about.png
tap 31,42
until-text "Tell a friend" 3000
wait 500
tap "What is a seed?"
until-text "World seeds" 3000
wait 500
shot info.png
tap 31,42
until-text "Tell a friend" 3000
wait 500
tap 31,42
until-text "Sort by:" 3000
)";

// The newest seed's page, its second screenshot, a rating and a new favourite, then back to the list.
constexpr const char* kSeedStretch = R"(tap "New"
wait 400
tap 160,140
until-text "Seed:" 10000
wait 600
shot seed-page.png
drag 260,180 -> 80,180
wait 600
shot seed-after-swipe.png
tap 263,313
until-text "Thank you for your rating." 5000
wait 300
shot seed-rating-alert.png
alert-press "Ok"
tap 292,42
until-text "Seed added to favourites" 5000
wait 300
shot seed-favourite-alert.png
alert-press "Ok"
tap 30,42
until-text "Sort by:" 3000
)";

// The suggest form, empty, then filled in with two screenshots from the photo library (--photos; the
// picker's first two thumbnails sit at 41,105 and 120,105, the second slot box at 283,117), its reminder and
// the upload's end, which returns to the list. "{seed}" is the suggested seed's text.
constexpr const char* kSuggestStretch = R"(wait 400
tap 295,42
until-text "Suggest seed" 3000
wait 400
shot suggest-empty.png
tap "Enter your name"
type "Alex"
key return
wait 300
tap "Enter seed id"
type "{seed}"
key return
wait 300
tap "PC 1.9"
until-text "Available" 5000
tap 127,131
until-text "Photos" 3000
wait 400
tap 41,105
wait 800
tap 283,117
tap 127,131
until-text "Photos" 3000
wait 400
tap 120,105
wait 800
shot suggest-filled.png
tap 287,451
until-text "Reminder" 3000
wait 300
shot suggest-reminder.png
alert-press "Ok"
until-text "Upload completed" 10000
wait 300
shot suggest-completed.png
alert-press "Ok"
until-text "Sort by:" 3000
)";

// A favourite of another platform from its seed page; then the categories with two checked and the list
// they narrow, the older versions, and the favourites with a delete button swiped in.
constexpr const char* kBrowsingStretch = R"(tap "iOS"
wait 400
tap 160,140
until-text "Seed:" 10000
wait 600
tap 292,42
until-text "Seed added to favourites" 5000
alert-press "Ok"
tap 30,42
until-text "Sort by:" 3000
wait 600
tap "PC"
wait 600
tap 26,42
wait 700
tap "Deserts"
tap "Floating mountains"
wait 200
shot categories-pc.png
tap 31,42
wait 700
shot featured-two-categories.png
tap 26,42
wait 700
tap "Older versions"
wait 700
shot older-versions.png
tap 31,42
wait 700
tap "Favorites"
wait 700
drag 230,89 -> 110,89
wait 400
shot favourites.png
tap 31,42
wait 700
tap 31,42
until-text "Sort by:" 3000
)";

// The user uploads through the list's switch, sorted by rating, then back through the switch.
constexpr const char* kUploadsStretch = R"(wait 400
tap 190,42
wait 1500
tap "Ratings"
wait 1500
shot user-uploads-ratings.png
tap 130,42
until-text "Sort by:" 3000
)";

constexpr const char* kWalk[] = {kFeaturedStretch, kMoreStretch,     kSeedStretch,
                                 kSuggestStretch,  kBrowsingStretch, kUploadsStretch};

// A seed of its own each run: the service counts an earlier run's upload as taken, and ./run keeps the
// service's data from one run to the next.
std::string suggestedSeed()
{
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return "Sunrise Valley " + std::to_string(seconds.count() % 100000);
}

// The whole walk as one script, every shot named with its place in it: "01-splash.png", ...
std::string walkScript()
{
    std::string script;
    int shots = 0;
    const std::string seed = suggestedSeed();
    for (std::string_view stretch : kWalk) {
        std::istringstream lines{std::string(stretch)};
        for (std::string line; std::getline(lines, line);) {
            constexpr std::string_view kShot = "shot ";
            if (line.starts_with(kShot)) {
                char number[16];
                std::snprintf(number, sizeof number, "%02d-", ++shots);
                line.insert(kShot.size(), number);
            }
            if (auto at = line.find("{seed}"); at != std::string::npos)
                line.replace(at, 6, seed);
            script += line + "\n";
        }
    }
    return script;
}

} // namespace

int runTour(Engine& engine, const std::filesystem::path& folder)
{
    if (auto made = ensureFolder(folder); !made) {
        std::cerr << "worldkeys: " << made.error() << '\n';
        return Driver::kUnreadable;
    }
    auto script = Driver::parseText(walkScript(), "tour");
    if (!script) {
        std::cerr << "worldkeys: " << script.error() << '\n';
        return Driver::kUnreadable;
    }
    DriverOptions options;
    options.outputFolder = folder;
    return Driver(engine, options).run(script.value());
}

} // namespace wk
