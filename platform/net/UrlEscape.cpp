#include "platform/net/UrlEscape.hpp"

#include <curl/curl.h>

#include <climits>

namespace wk {
namespace {

// curl takes a length of 0 to mean "measure with strlen", which a string_view can't be trusted with.
int curlLength(std::string_view value) { return static_cast<int>(value.size()); }

} // namespace

std::string escapeUrlValue(std::string_view value)
{
    if (value.empty() || value.size() > INT_MAX)
        return {};
    char* escaped = curl_easy_escape(nullptr, value.data(), curlLength(value));
    if (!escaped)
        return {};
    std::string result(escaped);
    curl_free(escaped);
    return result;
}

std::string unescapeUrlValue(std::string_view value)
{
    if (value.empty() || value.size() > INT_MAX)
        return {};
    int length = 0;
    char* plain = curl_easy_unescape(nullptr, value.data(), curlLength(value), &length);
    if (!plain)
        return {};
    std::string result(plain, static_cast<std::size_t>(length));
    curl_free(plain);
    return result;
}

} // namespace wk
