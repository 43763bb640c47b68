#pragma once

#include "platform/display/Group.hpp"

#include <cstdint>

namespace wk {

class ImageLibrary;

// A rating as star pictures: `full` whole stars from the left, then a half star when `half` is set.
struct StarCount {
    int full = 0;
    bool half = false;

    bool operator==(const StarCount&) const = default;
};

// The average of `stars` over `votes`, rounded to the nearest half star with halves going up; no stars
// at all when nobody has voted.
StarCount starCount(std::int64_t stars, std::int64_t votes);

// The five small grey stars of a list row with the rating laid over them, 13 points apart.
class SmallStars : public Group {
public:
    static constexpr int kStars = 5;
    static constexpr float kSize = 12;
    static constexpr float kSpacing = 13;

    SmallStars(ImageLibrary& images, StarCount count);
};

} // namespace wk
