#include "app/tour.hpp"

#include "state/AppFolders.hpp"
#include "platform/driver/Driver.hpp"

#include <iostream>

namespace wk {
namespace {

// A first installation's walk: the splash, the featured list of each platform, each sort order, two pages
// more, the rating prompt, which a fresh installation shows at the tenth showing of the list, and a screen
// still to come.
constexpr const char* kTourScript = R"(shot 01-splash.png
until-text "Sort by:" 15000
wait 400
shot 02-featured-pc.png
tap "iOS"
wait 400
shot 03-featured-ios.png
tap "Xbox"
wait 400
shot 04-featured-xbox.png
tap "PC"
tap "Ratings"
wait 400
shot 05-sort-ratings.png
tap "Favorited"
wait 400
shot 06-sort-favorited.png
tap "New"
wait 400
shot 07-sort-new.png
drag-until "Load more" 160,400 -> 160,60 60
tap "Load more"
drag-until "Load more" 160,400 -> 160,60 60
tap "Load more"
drag-until "Load more" 160,400 -> 160,60 60
shot 08-after-two-load-more.png
tap "Ratings"
tap "New"
tap "Ratings"
until-text "Rate this app" 3000
shot 09-rating-prompt.png
alert-press "Nope"
tap 280,450
until-text "Coming soon" 2000
wait 400
shot 10-coming-soon.png
tap 31,42
until-text "Sort by:" 2000
)";

} // namespace

int runTour(Engine& engine, const std::filesystem::path& folder)
{
    if (auto made = ensureFolder(folder); !made) {
        std::cerr << "worldkeys: " << made.error() << '\n';
        return Driver::kUnreadable;
    }
    auto script = Driver::parseText(kTourScript, "tour");
    if (!script) {
        std::cerr << "worldkeys: " << script.error() << '\n';
        return Driver::kUnreadable;
    }
    DriverOptions options;
    options.outputFolder = folder;
    return Driver(engine, options).run(script.value());
}

} // namespace wk
