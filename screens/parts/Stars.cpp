#include "screens/parts/Stars.hpp"

#include "platform/display/Image.hpp"

#include <algorithm>

namespace wk {

StarCount starCount(std::int64_t stars, std::int64_t votes)
{
    if (votes <= 0 || stars <= 0)
        return {};
    // Half stars in whole numbers: floor(2 * stars / votes + 1/2) = floor((4 * stars + votes) / (2 * votes)),
    // exact where a floating-point average could land just below a half.
    std::int64_t halves = std::min<std::int64_t>((4 * std::min<std::int64_t>(stars, 5 * votes) + votes) / (2 * votes),
                                                 2 * SmallStars::kStars);
    return {static_cast<int>(halves / 2), halves % 2 == 1};
}

SmallStars::SmallStars(ImageLibrary& images, StarCount count)
{
    auto place = [&](const char* picture, int slot) {
        add<Image>(images, ImageSource{picture}, Size{kSize, kSize})
            .setPosition(kSpacing * static_cast<float>(slot), 0);
    };
    for (int i = 0; i < kStars; ++i)
        place("stars/smallEmpty.png", i);
    for (int i = 0; i < count.full; ++i)
        place("stars/smallFull.png", i);
    if (count.half)
        place("stars/smallHalf.png", count.full);
    hitTestable = false;
}

} // namespace wk
