/*
 * Fits free text to file names and path segments by a list of allowed ASCII characters, so
 * slashes, spaces and non-ASCII bytes never get through.
 */
#include "seedservice/core/FileStem.hpp"

#include "seedservice/core/Limits.hpp"

namespace seedservice {
namespace {

bool isStemChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

} // namespace

std::string safeFileStem(std::string_view text)
{
    std::string stem;
    // Other characters are dropped, not replaced: "a b/c" gives "abc", so different texts can
    // share a stem.
    for (char c : text) {
        if (stem.size() == kMaxFileStemBytes)
            break;
        if (isStemChar(c))
            stem.push_back(c);
    }
    return stem.empty() ? std::string("seed") : stem;
}

bool isSafePathSegment(std::string_view text)
{
    if (text.empty() || text.size() > kMaxVersionBytes || text == "." || text == "..")
        return false;
    for (char c : text) {
        if (!isStemChar(c) && c != '.')
            return false;
    }
    return true;
}

} // namespace seedservice
