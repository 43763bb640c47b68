/*
 * Reads an SQL-shaped filter text into an UploadFilter of versions, words and an order, accepting
 * one fixed grammar and keeping only the values, not the text. Reader is a cursor that moves on
 * only at an exact match; readVersions and readWords use it to consume repeated terms, and
 * parseUploadQuery puts them in sequence and insists that nothing is left over. parseVersionClause
 * does the same for a bare version list, and filterKey turns a parsed filter into one string.
 */
#include "seedservice/store/UploadFilter.hpp"

#include "seedservice/core/Limits.hpp"

#include <algorithm>
#include <optional>

namespace seedservice {
namespace {

constexpr std::string_view kNewestOrder = "id DESC";
// Matched byte for byte, so even a changed blank makes the order unknown. It sorts by the average
// to the nearest half star: 13 stars in 3 votes is 4.33, doubled and rounded 9, halved 4.5; ties
// go to more votes.
constexpr std::string_view kRatingOrder = "ROUND(((stars * 1.0 / votes) * 2)) / 2 DESC, votes DESC";

// A cursor over the fragment that consumes fixed texts and quoted values.
class Reader {
public:
    explicit Reader(std::string_view text)
        : m_rest(text)
    {}

    // Leaves the cursor where it was on a mismatch, so the caller can try another text.
    bool take(std::string_view expected)
    {
        if (!m_rest.starts_with(expected))
            return false;
        m_rest.remove_prefix(expected.size());
        return true;
    }

    bool startsWith(std::string_view expected) const { return m_rest.starts_with(expected); }
    bool atEnd() const { return m_rest.empty(); }

    // The text up to the next single quote, which is consumed too.
    std::optional<std::string_view> takeUntilQuote()
    {
        std::size_t quote = m_rest.find('\'');
        if (quote == std::string_view::npos)
            return std::nullopt;
        std::string_view value = m_rest.substr(0, quote);
        m_rest.remove_prefix(quote + 1);
        return value;
    }

private:
    std::string_view m_rest;
};

bool isPlainText(std::string_view text, std::size_t maxBytes)
{
    if (text.empty() || text.size() > maxBytes)
        return false;
    // The cast matters: where char is signed, UTF-8 bytes from 0x80 up would be negative and count
    // as control characters. Refusing those below 0x20 also keeps out the newline and 0x1f that
    // filterKey separates with.
    return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// version='a' (" OR version='b'")*, appending to versions.
Status readVersions(Reader& reader, std::vector<std::string>& versions)
{
    do {
        if (!reader.take("version='"))
            return Failure{"expected version='...'"};
        auto version = reader.takeUntilQuote();
        if (!version || !isPlainText(*version, kMaxVersionBytes))
            return Failure{"bad version in clause"};
        if (versions.size() == kMaxFilterTerms)
            return Failure{"too many versions in clause"};
        versions.emplace_back(*version);
    } while (reader.take(" OR "));
    return Status::success();
}

Status readWords(Reader& reader, std::vector<std::string>& words)
{
    // Each round starts at the blank before directions. That is why the loop condition looks ahead
    // for a whole further term but takes only " OR", leaving the blank for the next round.
    do {
        if (!reader.take(" directions LIKE '%"))
            return Failure{"expected directions LIKE '%...%'"};
        auto quoted = reader.takeUntilQuote();
        // The opening % is already taken, so '%fire%' leaves fire% here and gives fire; '%%'
        // leaves an empty word, which isPlainText refuses.
        if (!quoted || !quoted->ends_with('%'))
            return Failure{"bad word in filter"};
        std::string_view word = quoted->substr(0, quoted->size() - 1);
        if (!isPlainText(word, kMaxFilterWordBytes))
            return Failure{"bad word in filter"};
        if (words.size() == kMaxFilterTerms)
            return Failure{"too many words in filter"};
        words.emplace_back(word);
    } while (reader.startsWith(" OR directions LIKE '%") && reader.take(" OR"));
    return Status::success();
}

} // namespace

// Values keep their order, so a OR b and b OR a give different keys. The byte after each value
// keeps the one version ab apart from the two versions a and b.
std::string filterKey(std::string_view platform, const UploadFilter& filter)
{
    // Each part on a line of its own, values apart by a byte no value holds.
    std::string key(platform);
    key += filter.order == UploadOrder::Rating ? "\nrating\n" : "\nnewest\n";
    for (const std::string& version : filter.versions)
        key += version + '\x1f';
    key += '\n';
    for (const std::string& word : filter.words)
        key += word + '\x1f';
    return key;
}

Result<UploadFilter> parseUploadQuery(std::string_view fragment)
{
    UploadFilter filter;
    Reader reader(fragment);
    if (!reader.take("WHERE"))
        return Failure{"filter must start with WHERE"};

    // Two forms are accepted: words, then AND and versions; or versions, then the status term.
    // After words a status term is refused, as ORDER BY must follow the versions directly.
    if (reader.startsWith(" directions LIKE")) {
        if (auto words = readWords(reader, filter.words); !words)
            return Failure{words.error()};
        if (!reader.take(" AND "))
            return Failure{"expected AND after the words"};
        if (auto versions = readVersions(reader, filter.versions); !versions)
            return Failure{versions.error()};
    } else {
        if (!reader.take(" "))
            return Failure{"expected a blank after WHERE"};
        if (auto versions = readVersions(reader, filter.versions); !versions)
            return Failure{versions.error()};
        if (!reader.take(" AND status='approved'"))
            return Failure{"expected AND status='approved'"};
    }

    if (!reader.take(" ORDER BY "))
        return Failure{"expected ORDER BY"};
    if (reader.take(kRatingOrder))
        filter.order = UploadOrder::Rating;
    else if (reader.take(kNewestOrder))
        filter.order = UploadOrder::Newest;
    else
        return Failure{"unknown order"};
    if (!reader.atEnd())
        return Failure{"unexpected text after the order"};
    return filter;
}

// Takes version='a' OR version='b' without WHERE or order. At least one version is needed, so an
// empty clause fails.
Result<std::vector<std::string>> parseVersionClause(std::string_view clause)
{
    std::vector<std::string> versions;
    Reader reader(clause);
    if (auto read = readVersions(reader, versions); !read)
        return Failure{read.error()};
    if (!reader.atEnd())
        return Failure{"unexpected text after the versions"};
    return versions;
}

} // namespace seedservice
