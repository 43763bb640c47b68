/*
 * Appends JSON to the caller's string as the calls come, keeping only a stack of open brackets and
 * an after-key flag. Values, keys and opening brackets first go through separate(), which decides
 * on the comma; strings then go through appendJsonString, which copies plain runs whole and breaks
 * them only to escape a byte or replace broken UTF-8. The caller must match each begin with its
 * end and follow each key with one value.
 */
#include "seedservice/core/JsonWriter.hpp"

#include <charconv>

namespace seedservice {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The bytes a UTF-8 sequence with this lead takes, with the range its second byte must fall in (which
// shuts out overlong forms, surrogates and code points past U+10FFFF); 0 for a byte that leads none.
struct Lead {
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
};

Lead leadOf(unsigned char byte)
{
    // C0 and C1 could only start overlong forms, so they end at length 0, as do continuation bytes
    // and F5 upwards.
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF};
    if (byte == 0xED)
        return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F};
    return {};
}

// How many bytes from at form a whole, valid sequence; 0 when they don't, with bad set to how many bytes
// one replacement character stands for (the longest start of a valid sequence, or the one byte).
std::size_t validSequence(std::string_view text, std::size_t at, std::size_t& bad)
{
    Lead lead = leadOf(static_cast<unsigned char>(text[at]));
    bad = 1;
    if (lead.length == 0)
        return 0;
    for (std::size_t next = 1; next < lead.length; ++next) {
        unsigned char low = next == 1 ? lead.secondLow : 0x80;
        unsigned char high = next == 1 ? lead.secondHigh : 0xBF;
        // Past the end of the text a zero stands in, which lies below every allowed range, so a
        // sequence cut short fails.
        auto byte = at + next < text.size() ? static_cast<unsigned char>(text[at + next]) : 0;
        if (byte < low || byte > high) {
            // For E2 82 41 the check fails at next = 2: one replacement covers E2 82, and 41 is
            // read afresh.
            bad = next;
            return 0;
        }
    }
    return lead.length;
}

} // namespace

void appendJsonString(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    // The first byte not yet copied; a branch that writes its own text must flush up to `at`
    // first, then move this past the bytes it handled.
    std::size_t plainFrom = 0;
    auto flush = [&](std::size_t to) { out.append(text.data() + plainFrom, to - plainFrom); };
    for (std::size_t at = 0; at < text.size();) {
        auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte != '"' && byte != '\\' && byte < 0x80) {
            ++at;
            continue;
        }
        if (byte >= 0x80) {
            std::size_t bad = 0;
            if (std::size_t length = validSequence(text, at, bad)) {
                at += length;
                continue;
            }
            flush(at);
            out.append(kReplacement);
            at += bad;
            plainFrom = at;
            continue;
        }
        flush(at);
        switch (byte) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            out.append("\\u00");
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
        ++at;
        plainFrom = at;
    }
    flush(text.size());
    out.push_back('"');
}

void JsonWriter::separate()
{
    // key() has already placed any comma and marked the object as filled.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_filled.empty()) {
        if (m_filled.back())
            m_out.push_back(',');
        m_filled.back() = true;
    }
}

void JsonWriter::open(char bracket)
{
    separate();
    m_out.push_back(bracket);
    // Pushed after separate(), which must still see the enclosing level to mark that one as
    // filled.
    m_filled.push_back(false);
}

void JsonWriter::close(char bracket)
{
    m_out.push_back(bracket);
    // Needs a matching begin, since pop_back on an empty vector is undefined.
    m_filled.pop_back();
}

JsonWriter& JsonWriter::beginArray()
{
    open('[');
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    close(']');
    return *this;
}

JsonWriter& JsonWriter::beginObject()
{
    open('{');
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    close('}');
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    separate();
    appendJsonString(m_out, name);
    m_out.push_back(':');
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text)
{
    separate();
    appendJsonString(m_out, text);
    return *this;
}

JsonWriter& JsonWriter::value(int64_t number)
{
    separate();
    // The longest int64_t takes 20 characters, sign included, so to_chars cannot run out of room.
    char digits[24];
    auto written = std::to_chars(digits, digits + sizeof digits, number);
    m_out.append(digits, written.ptr);
    return *this;
}

} // namespace seedservice
