/*
 * Reads and writes seed names: a leading 'u' marks an upload, so "u12" becomes an upload with id
 * 12, and text() turns it back into "u12".
 */
#include "seedservice/core/SeedKey.hpp"

#include <charconv>

namespace seedservice {

std::optional<int64_t> parseId(std::string_view text)
{
    // Eighteen digits always fit in an int64_t, so no accepted length can overflow.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    int64_t id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // from_chars stops quietly at the first character that is no digit; comparing the end refuses
    // "12x".
    if (error != std::errc{} || end != text.data() + text.size() || id < 0)
        return std::nullopt;
    return id;
}

std::optional<SeedKey> SeedKey::parse(std::string_view text)
{
    SeedKey key;
    if (text.starts_with('u')) {
        key.kind = Kind::Upload;
        text.remove_prefix(1);
    }
    auto id = parseId(text);
    if (!id)
        return std::nullopt;
    key.id = *id;
    return key;
}

std::string SeedKey::text() const
{
    std::string text = kind == Kind::Upload ? "u" : "";
    text += std::to_string(id);
    return text;
}

} // namespace seedservice
