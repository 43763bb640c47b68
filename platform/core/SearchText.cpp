/*
 * Matches a typed search against a seed's texts. Text is read one code point at a time, folded to
 * plain lower case and, for word matches, cut into words; query and fields go through the same
 * fold, so afterwards comparing bytes is enough. parseSearch prepares the query, and matchSearch
 * folds the fields on each call and returns the first tier that holds, trying them best first.
 */
#include "platform/core/SearchText.hpp"

#include <algorithm>
#include <cstdint>

namespace wk {

namespace {

// Base letters of U+00C0 to U+017F; '*' marks a letter without a base, which is only lowered.
// The letters without a canonical base (Æ, Ø, Đ, Ħ, Ł, Œ, ...) keep their own form, as FTS5's unicode61 does.
constexpr std::string_view kLatin1Bases = "aaaaaa*ceeeeiiii*nooooo**uuuuy**"
                                          "aaaaaa*ceeeeiiii*nooooo**uuuuy*y";
// Indexed by the code point less 0x100, with one character for each of the 128 points, so one
// added or dropped shifts every letter after it.
constexpr std::string_view kExtendedABases = "aaaaaaccccccccdd**eeeeeeeeeegggggggghh**iiiiiiiiii**jjkkk"
                                             "llllll****nnnnnnn**oooooo**rrrrrrssssssssttttttuuuuuuuuuuuu"
                                             "wwyyyzzzzzzs";

// Reads one code point; a malformed byte reads as itself, so nothing is lost.
char32_t nextCodePoint(std::string_view text, std::size_t& at)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes. 0 marks a byte that
    // cannot start a sequence.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // Using up exactly one byte keeps the callers' loops moving and lets reading resume at the
    // very next byte.
    if (length <= 1 || at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return lead;
    }
    // Keeps the lead's payload bits: C3 B6 gives 3, then 3 << 6 | 0x36, which is U+00F6 (ö).
    char32_t point = lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
        unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++at;
            return lead;
        }
        point = (point << 6) | (next & 0x3F);
    }
    at += static_cast<std::size_t>(length);
    return point;
}

void appendUtf8(std::string& out, char32_t point)
{
    if (point < 0x80) {
        out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (point >> 6)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

// Lower case of a Latin letter without a base letter; in U+0100 to U+017F capitals and small letters
// alternate, the capital first, with the run from U+0139 to U+0148 and the last run starting one later.
char32_t lowerOfUnbased(char32_t point)
{
    // U+00D7 is the multiplication sign; adding 0x20 would turn it into the division sign.
    if (point >= 0xC0 && point <= 0xDE && point != 0xD7)
        return point + 0x20;
    bool oddCapitals = (point >= 0x139 && point <= 0x148) || (point >= 0x179 && point <= 0x17E);
    bool evenCapitals = (point >= 0x100 && point <= 0x137) || (point >= 0x14A && point <= 0x177);
    if ((oddCapitals && point % 2 == 1) || (evenCapitals && point % 2 == 0))
        return point + 1;
    return point;
}

// Maps one point to one point, so ß stays ß. Above U+017F nothing changes: Greek and Cyrillic
// capitals stay capitals, and a combining accent stays after its letter.
char32_t fold(char32_t point)
{
    if (point >= 'A' && point <= 'Z')
        return point - 'A' + 'a';
    if (point >= 0xC0 && point <= 0xFF) {
        char base = kLatin1Bases[point - 0xC0];
        return base == '*' ? lowerOfUnbased(point) : static_cast<char32_t>(base);
    }
    if (point >= 0x100 && point <= 0x17F) {
        char base = kExtendedABases[point - 0x100];
        return base == '*' ? lowerOfUnbased(point) : static_cast<char32_t>(base);
    }
    return point;
}

// Letters and digits join words; ASCII and Latin-1 punctuation, symbols and spaces, and the general
// punctuation block, separate them.
bool isWordPoint(char32_t point)
{
    if (point < 0x80)
        return (point >= 'a' && point <= 'z') || (point >= '0' && point <= '9') || (point >= 'A' && point <= 'Z');
    if (point < 0xC0 || point == 0xD7 || point == 0xF7)
        return false;
    return !(point >= 0x2000 && point <= 0x206F) && point != 0x3000;
}

bool hasWord(const std::vector<std::string>& fieldWords, const std::string& word, bool asPrefix)
{
    return std::any_of(fieldWords.begin(), fieldWords.end(), [&](const std::string& candidate) {
        return asPrefix ? candidate.starts_with(word) : candidate == word;
    });
}

// Each word may be found in a different field. For "red la", with the last word as a prefix, "Red
// Lake" matches but "Reddish Lake" does not, as "red" must equal a whole word.
bool holdsAll(const SearchQuery& query, const std::vector<std::vector<std::string>>& fields)
{
    for (std::size_t i = 0; i < query.words.size(); ++i) {
        bool last = i + 1 == query.words.size() && query.lastWordIsPrefix;
        bool found = std::any_of(fields.begin(), fields.end(), [&](const std::vector<std::string>& fieldWords) {
            return hasWord(fieldWords, query.words[i], last);
        });
        if (!found)
            return false;
    }
    // Typed punctuation alone, such as "--", gives no words, and the loop by itself would let it
    // match every seed.
    return !query.words.empty();
}

std::string_view trimmed(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string foldForSearch(std::string_view text)
{
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t at = 0; at < text.size();)
        appendUtf8(folded, fold(nextCodePoint(text, at)));
    return folded;
}

std::vector<std::string> searchWords(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (std::size_t at = 0; at < text.size();) {
        char32_t point = fold(nextCodePoint(text, at));
        if (isWordPoint(point)) {
            appendUtf8(word, point);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            // A moved-from string has no specified content, so it is emptied before the next word.
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

SearchQuery parseSearch(std::string_view typed)
{
    // Trimmed first, so a space typed after the last word neither spoils the seed prefix nor stops
    // that word from counting as a prefix.
    typed = trimmed(typed);
    SearchQuery query{foldForSearch(typed), searchWords(typed)};
    query.lastWordIsPrefix = !query.words.empty() && query.words.back().size() >= SearchQuery::kShortestPrefix;
    return query;
}

std::optional<SearchTier> matchSearch(const SearchQuery& query, const SearchFields& fields)
{
    // Every string starts with an empty prefix, so an empty query would match each seed in the
    // best tier.
    if (query.isEmpty())
        return std::nullopt;
    if (foldForSearch(fields.seed).starts_with(query.seedPrefix))
        return SearchTier::SeedPrefix;
    std::vector<std::vector<std::string>> words{searchWords(fields.title)};
    if (holdsAll(query, words))
        return SearchTier::Title;
    // The title's words stay in the list, so one typed word may come from the title and another
    // from the description.
    for (std::string_view other : fields.others)
        words.push_back(searchWords(other));
    if (holdsAll(query, words))
        return SearchTier::Fields;
    return std::nullopt;
}

} // namespace wk
