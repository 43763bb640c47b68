/*
 * Converts between the HTML body of a mail and the plain text a person edits. Decoding is one scan
 * from left to right that turns a tag into a line break or nothing and hands what stands between
 * "&" and a nearby ";" to the entity decoder; encoding cuts the text at line feeds and escapes the
 * pieces. The round trip loses markup: bold text decoded and encoded again comes back plain.
 */
#include "platform/native/HtmlText.hpp"
#include "platform/core/HtmlEscape.hpp"

#include "platform/core/AsciiCase.hpp"

#include <cctype>
#include <cstdint>
#include <map>

namespace wk {
namespace {

void appendUtf8(std::string& out, std::uint32_t code)
{
    // NUL, surrogates and values above U+10FFFF become U+FFFD, so "&#0;" puts no NUL in the text
    // and the branches below meet nothing they cannot encode.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // For the euro sign, 0x20AC, the three bytes come out as E2, 82 and AC.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Decodes the entity whose name (between '&' and ';') is given; false when it is not one.
bool decodeEntity(std::string_view name, std::string& out)
{
    static const std::map<std::string, std::uint32_t> named = {
        {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},      {"apos", '\''},
        {"nbsp", 0xA0},    {"mdash", 0x2014}, {"ndash", 0x2013}, {"hellip", 0x2026}, {"copy", 0xA9},
        {"reg", 0xAE},     {"trade", 0x2122}, {"rsquo", 0x2019}, {"lsquo", 0x2018},  {"rdquo", 0x201D},
        {"ldquo", 0x201C}, {"euro", 0x20AC},
    };
    if (name.size() > 1 && name[0] == '#') {
        bool hex = name[1] == 'x' || name[1] == 'X';
        std::string_view digits = name.substr(hex ? 2 : 1);
        // Seven digits at most keep the sum within 32 bits: the largest hex value is 0xFFFFFFF.
        if (digits.empty() || digits.size() > 7)
            return false;
        std::uint32_t code = 0;
        for (char c : digits) {
            int value = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : hex && std::isxdigit(static_cast<unsigned char>(c))
                ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                : -1;
            // Failing before anything is appended lets the caller put the "&" out as it stands.
            if (value < 0)
                return false;
            code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(value);
        }
        appendUtf8(out, code);
        return true;
    }
    // The lookup minds case: "&AMP;" is not found and stays as written.
    auto it = named.find(std::string(name));
    if (it == named.end())
        return false;
    appendUtf8(out, it->second);
    return true;
}

} // namespace

std::string htmlToPlainText(std::string_view html)
{
    std::string out;
    std::size_t i = 0;
    while (i < html.size()) {
        char c = html[i];
        if (c == '<') {
            auto close = html.find('>', i);
            if (close == std::string_view::npos) {
                // A "<" that is never closed is kept as text with everything after it, entities
                // undecoded.
                out.append(html.substr(i));
                break;
            }
            std::string tag = asciiLower(html.substr(i + 1, close - i - 1));
            std::size_t nameFrom = !tag.empty() && tag[0] == '/' ? 1 : 0;
            // The search starts after a leading slash, so "</p >" yields "/p" while "<br/>" yields
            // "br".
            std::string name = tag.substr(0, tag.find_first_of(" \t\r\n/", nameFrom));
            if (name == "br" || name == "/p" || name == "/div" || name == "/li")
                out += '\n';
            i = close + 1;
        } else if (c == '&') {
            auto semicolon = html.find(';', i);
            // The limit leaves names of up to nine characters, so a lone "&" is not paired with a
            // distant semicolon.
            if (semicolon != std::string_view::npos && semicolon - i <= 10 &&
                decodeEntity(html.substr(i + 1, semicolon - i - 1), out)) {
                i = semicolon + 1;
            } else {
                // Just the "&" is consumed, so the scan can still find an entity right behind it:
                // "& &lt;" gives "& <".
                out += c;
                ++i;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string plainTextToHtml(std::string_view text)
{
    std::string out;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
        out += escapeHtml(text.substr(start, end - start)) + "<br>";
        start = end + 1;
    }
    return out + escapeHtml(text.substr(start));
}

} // namespace wk
