/*
 * Compares, searches, checks and parses HTTP header lines. Received lines are split into name and
 * value, while headers to be sent must pass a strict character check first.
 */
#include "platform/net/HttpHeaders.hpp"

#include <algorithm>
#include <cctype>

namespace wk {
namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    // The bytes are taken as unsigned because std::tolower is undefined for negative values other
    // than EOF.
    return std::ranges::equal(a, b,
                              [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view trimmed(std::string_view text)
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

bool isNamed(const HttpHeader& header, std::string_view name) { return equalIgnoringCase(header.name, name); }

std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name)
{
    for (const auto& header : headers)
        if (isNamed(header, name))
            return header.value;
    return std::nullopt;
}

bool isSafeHeaderValue(std::string_view value)
{
    // An empty value passes; a tab, DEL (0x7f) and bytes from 0x80 up do not.
    return std::ranges::all_of(value, [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
}

bool isSendable(const HttpHeader& header)
{
    bool nameIsToken = !header.name.empty() &&
        std::ranges::all_of(header.name, [](unsigned char c) { return std::isalnum(c) || c == '-'; });
    return nameIsToken && isSafeHeaderValue(header.value);
}

std::optional<HttpHeader> parseHeaderLine(std::string_view line)
{
    // The first colon splits the line, so "Host: a:80" keeps "a:80" as its value.
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    auto name = line.substr(0, colon);
    // A blank in the name refuses the line, which also catches a status line whose reason text
    // holds a colon.
    if (name.find_first_of(" \t") != std::string_view::npos)
        return std::nullopt;
    return HttpHeader{std::string(name), std::string(trimmed(line.substr(colon + 1)))};
}

} // namespace wk
