#pragma once

#include "platform/display/Group.hpp"
#include "service/ScriptAnswers.hpp"

#include <string>
#include <string_view>

namespace wk {

class Engine;
class FontLibrary;

// What a calendar leaf shows for a news date: the day is its first two characters, the year its last four,
// and the month what lies between them without spaces. A date too short for a month gives none.
struct CalendarLeaf {
    std::string day;
    std::string month;
};
CalendarLeaf calendarLeafOf(std::string_view date);

enum class Newest { No, Yes };

// One news item as a card: a bordered box, green for the newest and white to grey for the others, with a
// calendar leaf at its top left, the headline beside it and the text under the headline.
class NewsCard : public Group {
public:
    static constexpr float kBoxWidth = 293;
    static constexpr float kBoxTop = 13;
    // The row is this much taller than its card.
    static constexpr float kRowExtra = 20;
    static constexpr float kTextWidth = 199;
    // From the box's top to the headline's.
    static constexpr float kHeaderTop = 2;

    // The height of a news text as a card lays it out.
    static float textHeight(FontLibrary& fonts, std::string_view news);
    // 70 points for up to 60 points of text, then 30 points more than the text.
    static float cardHeight(float textHeight);

    NewsCard(Engine& engine, const seedscript::NewsItem& item, Newest newest, float cardHeight, float rowWidth);
};

// The first row of the news: a white box with the invitation to keep up with the news.
class NewsBanner : public Group {
public:
    static constexpr float kHeight = 70;

    NewsBanner(Engine& engine, float rowWidth);
};

} // namespace wk
