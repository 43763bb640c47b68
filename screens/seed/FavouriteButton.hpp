#pragma once

#include "data/FavouritesFile.hpp"
#include "platform/display/Group.hpp"
#include "screens/seed/SeedPageContext.hpp"

namespace wk {

class Button;

// The toolbar's favourite control: the add button when the seed is not among the favourites, the filled heart that
// offers to remove it when it is. After one add or one remove it turns into a plain picture of the new state for as
// long as the page is open.
class FavouriteButton : public Group {
public:
    static constexpr float kWidth = 44;
    static constexpr float kHeight = 30;
    static constexpr const char* kAdded = "Seed added to favourites";
    static constexpr const char* kRemoveQuestion = "Are you sure you want to remove this seed from your favorites?";

    // The seed must have its row.
    explicit FavouriteButton(SeedPageContext page);

private:
    void addToFavourites();
    void askToRemove();
    void removeFromFavourites();
    void showPlain(const char* picture);
    FavouriteRecord favourite() const;

    SeedPageContext m_page;
    Button* m_button = nullptr;
};

} // namespace wk
