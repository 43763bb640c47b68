#pragma once

#include "data/FavouritesFile.hpp"
#include "platform/display/Group.hpp"
#include "screens/seed/SeedPageContext.hpp"

namespace wk {

class Button;

// The toolbar's favourite control: the add button when the seed is not among the favourites, the filled heart that
// offers to remove it when it is. After one add or one remove it turns into a plain picture of the new state for as
// long as the page is open. A change that the service or the favourites file did not take is said, and the button
// is back as it was, to try again.
class FavouriteButton : public Group {
public:
    static constexpr float kWidth = 44;
    static constexpr float kHeight = 30;
    static constexpr const char* kAdded = "Seed added to favourites";
    static constexpr const char* kRemoveQuestion = "Are you sure you want to remove this seed from your favorites?";
    static constexpr const char* kNotAdded = "The seed could not be added to your favourites. Please try again.";
    static constexpr const char* kNotRemoved = "The seed could not be removed from your favourites. Please try again.";

    // The seed must have its row.
    explicit FavouriteButton(SeedPageContext page);

private:
    void addToFavourites();
    void askToRemove();
    void removeFromFavourites();
    // Covers the button with its disabled look and a small spinner while the service is asked.
    void startWaiting(const char* cover);
    void stopWaiting();
    void showPlain(const char* picture);
    FavouriteRecord favourite() const;

    SeedPageContext m_page;
    Button* m_button = nullptr;
    Group* m_waiting = nullptr;
};

} // namespace wk
