#pragma once

#include "data/FavouritesFile.hpp"
#include "tests/featured/FeaturedFixture.hpp"

#include <string>
#include <vector>

namespace wk {

// The featured list on show with the real categories, older-versions and favourites screens behind it;
// the seed page, the suggest form, the More menu and the user uploads are stand-ins.
class BrowsingTest : public FeaturedTest {
protected:
    BrowsingTest();

    // From the featured list through its categories button.
    void openCategories();
    // From the featured list through the categories screen's row.
    void openFromCategories(const std::string& row);
    // Scrolls the list under the title bar until the text is whole on screen, from the list's top down.
    bool reveal(const std::string& text);
    // Every text the list shows from its top to its end, each once, in order.
    std::vector<std::string> listTexts();
    // Whether the category row showing the name shows its box ticked.
    bool ticked(const std::string& name);
    // The selected slots, by position from 1, as "3=Craters".
    std::vector<std::string> selectedSlots();
    void addFavourite(const std::string& platform, std::int64_t id, const std::string& header = {},
                      const std::string& version = "1.8");
};

// A favourite of the test catalogue: seed text "<platform>-seedNNN".
FavouriteRecord testFavourite(const std::string& platform, std::int64_t id, std::string header = {},
                              std::string version = "1.8");

} // namespace wk
