#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wk {

// The text as search compares it: lower case, Latin letters without their accents ("Höhlensee" reads
// "hohlensee"), so typing plain finds accented words. Other characters stay as they are.
std::string foldForSearch(std::string_view text);

// The words of a text, folded: runs of letters and digits; everything else separates them.
std::vector<std::string> searchWords(std::string_view text);

// What a typed search asks for: seeds whose seed string starts with the whole typed text, or whose other
// fields hold every typed word, the last word counting as the start of a word, since it is still being typed
// (from its second character on: one letter would begin nearly every word).
struct SearchQuery {
    static constexpr std::size_t kShortestPrefix = 2;

    std::string seedPrefix;
    std::vector<std::string> words;
    bool lastWordIsPrefix = false;

    bool isEmpty() const { return seedPrefix.empty(); }
};
SearchQuery parseSearch(std::string_view typed);

// How well a seed matches, best first. A seed string that starts with the typed text beats every word
// match; words all found in the title beat words spread over the other fields.
enum class SearchTier { SeedPrefix = 0, Title = 1, Fields = 2 };

struct SearchFields {
    std::string_view seed;
    std::string_view title;
    // The description, poster and categories: anywhere among them counts.
    std::vector<std::string_view> others;
};
std::optional<SearchTier> matchSearch(const SearchQuery& query, const SearchFields& fields);

} // namespace wk
