/*
 * Checks the text rules behind the search one layer at a time: folding of case and accents,
 * splitting into words, then the tier a typed text reaches against one seed's fields. The last
 * test goes through parseSearch and matchSearch as one path, so it also leans on the two rules
 * tested before it.
 */
#include "platform/core/SearchText.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wk {
namespace {

// Ł, Æ and Ø are lowered but remain letters of their own, while Ö, Ç and Š lose their marks. Text
// without case comes back unchanged.
TEST(SearchText, FoldsCaseAndLatinAccents)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Höhlensee", "hohlensee"}, {"ÇÀÉÎÕÜ", "caeiou"}, {"Łódź Škoda", "łodz skoda"},
        {"Æsir Øst", "æsir øst"},   {"-12AB", "-12ab"},   {"東京", "東京"},
    };
    for (const auto& [text, folded] : cases)
        EXPECT_EQ(foldForSearch(text), folded) << text;
}

TEST(SearchText, SplitsWordsAtAnythingButLettersAndDigits)
{
    EXPECT_EQ(searchWords("Caves, Floating  mountains"), (std::vector<std::string>{"caves", "floating", "mountains"}));
    // Quotes, the star and the equals sign only separate words, so none of them reaches a search
    // as an operator.
    EXPECT_EQ(searchWords("x=1&y=\"2\"*"), (std::vector<std::string>{"x", "1", "y", "2"}));
    EXPECT_EQ(searchWords("Zoë’s café"), (std::vector<std::string>{"zoe", "s", "cafe"}));
    EXPECT_TRUE(searchWords(" -- ").empty());
}

TEST(SearchText, MatchesSeedPrefixesBeforeTitlesBeforeOtherFields)
{
    SearchFields fields{"Glacier-88", "Frozen Höhlensee", {"Walk to the river bend", "Zoë", "Caves, Islands"}};
    struct Case {
        const char* typed;
        std::optional<SearchTier> tier;
    };
    // "frozen river" finds one word in the title and the other in the description, so it drops to
    // Fields. "88" gives nothing because it ends the seed text instead of starting it.
    const Case cases[] = {
        {"glacier-8", SearchTier::SeedPrefix},
        {"  GLACIER", SearchTier::SeedPrefix},
        {"hohlensee", SearchTier::Title},
        {"frozen hoh", SearchTier::Title},
        {"frozen river", SearchTier::Fields},
        {"zoe", SearchTier::Fields},
        {"islands", SearchTier::Fields},
        {"riv", SearchTier::Fields},
        // One letter is a whole word until a second one follows.
        {"walk t", std::nullopt},
        {"walk to", SearchTier::Fields},
        // Only the last word is still being typed; the others are whole words.
        {"riv bend", std::nullopt},
        {"88", std::nullopt},
        {"lake", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchSearch(parseSearch(c.typed), fields), c.tier) << c.typed;
}

} // namespace
} // namespace wk
