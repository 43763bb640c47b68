/*
 * Builds a seed row in one of two layouts, chosen by whether the entry has a version. With one,
 * the version fills a left column and seed and header share the same left edge; without one, a
 * marker stands there and the header moves right to clear the stars. Only the header is kept as a
 * member, because its opacity follows the highlight later.
 */
#include "screens/parts/SeedListRow.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "screens/parts/OneLineLabel.hpp"
#include "screens/parts/ShortHeader.hpp"
#include "screens/parts/Stars.hpp"

namespace wk {

namespace {

constexpr Color kVersion = Color::rgb(0x5AA6FF);
constexpr float kTextLeft = 22;
// The version column: room for texts such as "1.7.3" or "TU14"; longer ones are drawn smaller.
constexpr float kVersionWidth = 34;
constexpr float kVersionTextLeft = 6 + kVersionWidth + 6;
constexpr float kMarkerSize = 10;
constexpr float kArrowWidth = 10;
constexpr float kArrowHeight = 16;

} // namespace

SeedListRow::SeedListRow(Engine& engine, const SeedListEntry& entry, float width)
    : ListRow(engine, Size{width, kHeight})
{
    float textLeft = entry.version ? kVersionTextLeft : kTextLeft;
    float headerLeft = textLeft;
    if (entry.version) {
        auto& version = add<Text>(engine.fonts(), oneLine(*entry.version), TextStyle{{kSystemFontBold, 11}, kVersion});
        version.setPosition(6, (kHeight - version.height()) / 2);
        // A text 40 points wide is scaled by 34 / 40 = 0.85.
        if (version.width() > kVersionWidth)
            version.xScale = version.yScale = kVersionWidth / version.width();
    } else {
        bool seen = entry.seen == Seen::Yes;
        auto& marker = add<Image>(engine.images(), ImageSource{seen ? "markers/seen.png" : "markers/unseen.png"},
                                  Size{kMarkerSize, kMarkerSize});
        marker.setPosition(6, (kHeight - kMarkerSize) / 2);
        marker.alpha = seen ? kSeenAlpha : 1;

        auto& stars = add<SmallStars>(engine.images(), starCount(entry.stars, entry.votes));
        stars.setPosition(textLeft, 23);
        // The last star starts kStars - 1 spacings along; its own size and a 6 point gap follow.
        headerLeft = textLeft + SmallStars::kSpacing * (SmallStars::kStars - 1) + SmallStars::kSize + 6;
    }

    // In a row 320 wide the text ends at 296 and the arrow starts at 302.
    float textRight = width - kArrowWidth - 14;
    auto& seed = add<Text>(engine.fonts(), "", TextStyle{{kSystemFontBold, 14}, look::kText});
    seed.setPosition(textLeft, 3);

    m_header = &add<Text>(engine.fonts(), "", TextStyle{{kSystemFontBold, 9}, look::kText});
    m_header->setPosition(headerLeft, 23);
    m_header->alpha = kHeaderAlpha;

    // Long seed texts and headers stop short of the arrow.
    fitOneLine(seed, entry.seed, textRight - seed.x);
    // Both labels need their x set before this, since the width allowed runs from there to
    // textRight.
    fitOneLine(*m_header, shortenHeader(entry.header), textRight - m_header->x);

    auto& arrow = add<Image>(engine.images(), ImageSource{"ui/rowArrow.png"}, Size{kArrowWidth, kArrowHeight});
    arrow.setPosition(width - kArrowWidth - 8, (kHeight - kArrowHeight) / 2);

    add<Rect>(width, 1, look::kRowSeparator).setPosition(0, kHeight - 1);
}

// Any change other than to highlighted brings back the resting opacity set in the constructor.
void SeedListRow::highlightChanged(bool highlighted) { m_header->alpha = highlighted ? 1 : kHeaderAlpha; }

} // namespace wk
