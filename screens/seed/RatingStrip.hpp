#pragma once

#include "platform/display/Group.hpp"
#include "screens/seed/SeedPageContext.hpp"

#include <array>
#include <string>

namespace wk {

class ActivityIndicator;
class Image;
class Text;

// The five rating stars at the right of the strip under the gallery, with the seed's average laid over them, the
// ratings count and the vote label above. Asks the service for this device's own vote; without a connection the stars
// are greyed and say so until an answer comes. A vote shows at once; one the service did not take is said, and the
// strip goes back to what the answered votes showed.
class RatingStrip : public Group {
public:
    static constexpr int kStars = 5;
    static constexpr float kStarSize = 30;
    static constexpr float kStarSpacing = 32;
    static constexpr float kLabelHeight = 16;
    static constexpr float kHeight = kLabelHeight + kStarSize;
    static constexpr float kWidth = kStarSize + (kStars - 1) * kStarSpacing;
    static constexpr Color kVotedColor{249, 163, 255, 190};
    static constexpr const char* kRateNow = "Rate now!";
    static constexpr const char* kNotSent = "Your rating could not be sent. Please try again.";
    static constexpr const char* kNeedsConnection = "Rating needs a connection";
    // How much of the stars shows while they cannot be used.
    static constexpr float kGreyedAlpha = 0.35f;

    // The seed must have its row.
    explicit RatingStrip(SeedPageContext page);

private:
    void askOwnVote();
    void setReachable(bool reachable);
    void press(int stars);
    void vote(int stars);
    void showVoted(const std::string& stars);
    void notSent();
    void placeLabels();

    SeedPageContext m_page;
    Group* m_stars = nullptr;
    std::array<Image*, kStars> m_voted{};
    Text* m_count = nullptr;
    Text* m_label = nullptr;
    ActivityIndicator* m_spinner = nullptr;
    bool m_rated = false;
    // The stars of the last vote the service took, and which voted pictures showed then.
    std::string m_ratedStars;
    std::array<bool, kStars> m_answeredVoted{};
    int m_votesInFlight = 0;
};

// "You rated " + stars + " stars", the label and alert title of a known vote.
std::string youRated(const std::string& stars);

} // namespace wk
