#include "screens/parts/SeedListRow.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "screens/parts/OneLineLabel.hpp"
#include "screens/parts/ShortHeader.hpp"
#include "screens/parts/Stars.hpp"

namespace wk {

namespace {

constexpr Color kText = Color::rgb(0xEEF2F6);
constexpr Color kSeparator = Color::rgb(0x2A3646);
constexpr float kTextLeft = 22;
constexpr float kMarkerSize = 10;
constexpr float kArrowWidth = 10;
constexpr float kArrowHeight = 16;

} // namespace

SeedListRow::SeedListRow(Engine& engine, const SeedListEntry& entry, float width)
    : ListRow(engine, Size{width, kHeight})
{
    bool seen = entry.seen == Seen::Yes;
    auto& marker = add<Image>(engine.images(), ImageSource{seen ? "markers/seen.png" : "markers/unseen.png"},
                              Size{kMarkerSize, kMarkerSize});
    marker.setPosition(6, (kHeight - kMarkerSize) / 2);
    marker.alpha = seen ? kSeenAlpha : 1;

    float textRight = width - kArrowWidth - 14;
    auto& seed = add<Text>(engine.fonts(), "", TextStyle{{kSystemFontBold, 14}, kText});
    seed.setPosition(kTextLeft, 3);

    auto& stars = add<SmallStars>(engine.images(), starCount(entry.stars, entry.votes));
    stars.setPosition(kTextLeft, 23);

    float headerLeft = kTextLeft + SmallStars::kSpacing * (SmallStars::kStars - 1) + SmallStars::kSize + 6;
    m_header = &add<Text>(engine.fonts(), "", TextStyle{{kSystemFontBold, 9}, kText});
    m_header->setPosition(headerLeft, 23);
    m_header->alpha = kHeaderAlpha;

    // Long seed texts and headers stop short of the arrow.
    fitOneLine(seed, entry.seed, textRight - seed.x);
    fitOneLine(*m_header, shortenHeader(entry.header), textRight - m_header->x);

    auto& arrow = add<Image>(engine.images(), ImageSource{"ui/rowArrow.png"}, Size{kArrowWidth, kArrowHeight});
    arrow.setPosition(width - kArrowWidth - 8, (kHeight - kArrowHeight) / 2);

    add<Rect>(width, 1, kSeparator).setPosition(0, kHeight - 1);
}

void SeedListRow::highlightChanged(bool highlighted) { m_header->alpha = highlighted ? 1 : kHeaderAlpha; }

} // namespace wk
