/*
 * Splits a query or form body at '&' and at the first '=' of each part, and decodes keys and
 * values afterwards. Splitting first lets an escaped "%26" or "%3D" stay inside a value. One
 * broken escape fails the whole parse.
 */
#include "seedservice/core/QueryString.hpp"

#include <optional>

namespace seedservice {
namespace {

std::optional<int> hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

} // namespace

Result<std::string> percentDecode(std::string_view text, PlusMeans plus)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Two characters must follow the '%': in "%4" the index 0 + 2 reaches the size 2 and
            // fails, while "%41" gives 4 * 16 + 1 = 65, an 'A'.
            if (i + 2 >= text.size())
                return Failure{"broken percent escape"};
            auto high = hexDigit(text[i + 1]);
            auto low = hexDigit(text[i + 2]);
            if (!high || !low)
                return Failure{"broken percent escape"};
            out.push_back(static_cast<char>(*high * 16 + *low));
            i += 2;
        } else if (c == '+' && plus == PlusMeans::Space) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

Result<QueryString> QueryString::parse(std::string_view raw, PlusMeans plus)
{
    QueryString query;
    while (!raw.empty()) {
        std::size_t end = raw.find('&');
        std::string_view part = raw.substr(0, end);
        raw = end == std::string_view::npos ? std::string_view{} : raw.substr(end + 1);
        // Skips the gaps left by a leading, trailing or doubled '&'.
        if (part.empty())
            continue;
        std::size_t equals = part.find('=');
        auto key = percentDecode(part.substr(0, equals), plus);
        // A part without '=' is a key with an empty value; with several, the first one splits, so
        // "a=1=2" gives "a" and "1=2".
        auto value =
            percentDecode(equals == std::string_view::npos ? std::string_view{} : part.substr(equals + 1), plus);
        if (!key)
            return Failure{key.error()};
        if (!value)
            return Failure{value.error()};
        query.m_pairs.push_back({std::move(key.value()), std::move(value.value())});
    }
    return query;
}

const std::string* QueryString::find(std::string_view key) const
{
    for (const Pair& pair : m_pairs) {
        if (pair.key == key)
            return &pair.value;
    }
    return nullptr;
}

} // namespace seedservice
