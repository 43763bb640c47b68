#include "screens/parts/NewsCard.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "screens/parts/OneLineLabel.hpp"

#include <algorithm>

namespace wk {

namespace {

constexpr float kCardHeight = 70;
constexpr float kFreeTextHeight = 60;
constexpr float kLeafSize = 54;
constexpr float kLeafLeft = 7;
constexpr float kLeafTop = 8;
constexpr float kTextLeft = 70;
constexpr float kNewsTop = 17;
// The month stays inside the leaf's band, clear of its rounded ends.
constexpr float kMonthWidth = 44;
constexpr float kMinMonthScale = 0.75f;
constexpr std::size_t kMonthAbbreviation = 3;
constexpr float kShadowHeight = 7;
// Set solid rather than with the face's own leading, so a four-line text still fits the smallest card.
constexpr float kNewsLineHeight = 12.2f;
// The smallest card takes up to 60 measured points of text, more than it has under the headline; its text is
// set a little tighter still, so four lines keep a margin above the card's bottom edge.
constexpr float kSmallestCardLineHeight = 11.5f;

const FontSpec kHeaderFont{"Delicious-Heavy", 15};
const FontSpec kNewsFont{"Delicious-Roman", 12};
const FontSpec kMonthFont{"Noteworthy-Bold", 9};
const FontSpec kDayFont{"Noteworthy-Bold", 25};
constexpr Color kInk = Color::rgb(0x000000);
constexpr Color kNewestFill = Color::rgb(0xD6F5D3);
constexpr Gradient kOtherFill{Color::rgb(0xFFFFFF), Color::rgb(0xD5DAE0)};

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offsets of the starts of the text's characters, and its end.
std::vector<std::size_t> characterStarts(std::string_view text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!isContinuationByte(text[i]))
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

TextStyle newsStyle(float lineHeight)
{
    return TextStyle{kNewsFont, kInk, NewsCard::kTextWidth, TextAlign::Left, lineHeight};
}

void addShadowStrip(Engine& engine, Group& row, const Box& box)
{
    auto& shadow = row.add<Image>(engine.images(), ImageSource{"ui/shadowDown.png"}, Size{box.width, kShadowHeight});
    shadow.setPosition(box.x, box.bottom());
}

Rect& addBox(Group& row, const Box& box)
{
    auto& rect = row.add<Rect>(box.width, box.height, Color::rgb(0xFFFFFF));
    rect.setPosition(box.x, box.y);
    rect.strokeColor = kInk;
    return rect;
}

// A text centred on a point, shrunk to `width` when wider.
Text& addCentred(Engine& engine, Group& into, const std::string& text, TextStyle style, Point centre, float width = 0)
{
    auto& shown = into.add<Text>(engine.fonts(), text, std::move(style));
    float scale = width > 0 && shown.width() > width ? width / shown.width() : 1.0f;
    shown.xScale = shown.yScale = scale;
    shown.setPosition(centre.x - scale * shown.width() / 2, centre.y - scale * shown.height() / 2);
    return shown;
}

// A month name too long for the leaf even shrunk ("September" is not; a service's own spelling may be) shows
// its first three characters, as months are usually shortened.
std::string monthThatFits(FontLibrary& fonts, const std::string& month)
{
    if (fonts.measureWidth(kMonthFont, month) * kMinMonthScale <= kMonthWidth)
        return month;
    auto starts = characterStarts(month);
    return month.substr(0, starts[std::min(kMonthAbbreviation, starts.size() - 1)]);
}

} // namespace

CalendarLeaf calendarLeafOf(std::string_view date)
{
    auto starts = characterStarts(date);
    std::size_t characters = starts.size() - 1;
    CalendarLeaf leaf;
    leaf.day = std::string(date.substr(0, starts[std::min<std::size_t>(2, characters)]));
    if (characters > 6) {
        std::size_t from = starts[2];
        std::size_t to = starts[characters - 4];
        for (char c : date.substr(from, to - from))
            if (c != ' ')
                leaf.month += c;
    }
    return leaf;
}

float NewsCard::textHeight(FontLibrary& fonts, std::string_view news)
{
    return kNewsLineHeight * static_cast<float>(fonts.wrap(kNewsFont, news, kTextWidth).size());
}

float NewsCard::cardHeight(float textHeight)
{
    return textHeight <= kFreeTextHeight ? kCardHeight : kCardHeight + textHeight - 40;
}

NewsCard::NewsCard(Engine& engine, const seedscript::NewsItem& item, Newest newest, float cardHeight, float rowWidth)
{
    bool isNewest = newest == Newest::Yes;
    Box box{(rowWidth - kBoxWidth) / 2, kBoxTop, kBoxWidth, cardHeight};
    auto& ground = addBox(*this, box);
    if (isNewest)
        ground.fill = kNewestFill;
    else
        ground.gradient = kOtherFill;
    addShadowStrip(engine, *this, box);

    auto& leaf = add<Group>();
    leaf.setPosition(box.x + kLeafLeft, box.y + kLeafTop);
    leaf.add<Image>(engine.images(), ImageSource{isNewest ? "news/leafGreen.png" : "news/leafGrey.png"},
                    Size{kLeafSize, kLeafSize});
    CalendarLeaf dated = calendarLeafOf(item.date);
    addCentred(engine, leaf, monthThatFits(engine.fonts(), dated.month), TextStyle{kMonthFont, Color::rgb(0xFFFFFF)},
               {kLeafSize / 2, 11}, kMonthWidth);
    addCentred(engine, leaf, dated.day, TextStyle{kDayFont, kInk}, {kLeafSize / 2, 34});

    float textLeft = box.x + kTextLeft;
    // A headline is one line, shrunk or cut to the card, whatever the service sent.
    auto& header = add<Text>(engine.fonts(), "", TextStyle{kHeaderFont, kInk});
    fitOneLine(header, item.header, box.right() - 8 - textLeft);
    header.setPosition(textLeft, box.y + kHeaderTop);

    float lineHeight = cardHeight <= kCardHeight ? kSmallestCardLineHeight : kNewsLineHeight;
    add<Text>(engine.fonts(), item.news, newsStyle(lineHeight)).setPosition(textLeft, box.y + kNewsTop);
    hitTestable = false;
}

NewsBanner::NewsBanner(Engine& engine, float rowWidth)
{
    Box box{(rowWidth - NewsCard::kBoxWidth) / 2, 4, NewsCard::kBoxWidth, kHeight - 16};
    addBox(*this, box);
    addShadowStrip(engine, *this, box);
    auto& text = add<Text>(engine.fonts(), "Stay up to date with the latest Worldkeys news.",
                           TextStyle{FontSpec{"Delicious-Heavy", 13}, kInk, box.width - 24, TextAlign::Center});
    text.setPosition(box.x + 12, box.y + (box.height - text.height()) / 2);
    hitTestable = false;
}

} // namespace wk
