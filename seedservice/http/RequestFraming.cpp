#include "seedservice/http/RequestFraming.hpp"

#include "seedservice/core/Limits.hpp"
#include "seedservice/core/Responses.hpp"
#include "seedservice/http/HeaderList.hpp"

#include "platform/core/AsciiCase.hpp"

#include <algorithm>
#include <charconv>

namespace seedservice {
namespace {

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A tab may separate words of a header value; nothing else below a blank may.
bool isControlInValue(char c) { return c != '\t' && isControl(c); }

bool sameName(std::string_view name, std::string_view wanted) { return wk::asciiLower(name) == wanted; }

Framing refused(int status, std::string reason)
{
    Response answer = refuse(status, std::move(reason));
    answer.headers.emplace_back("Connection", "close");
    return {std::move(answer)};
}

} // namespace

Framing frameRequest(const RequestHead& head)
{
    if (std::any_of(head.target.begin(), head.target.end(), isControl))
        return refused(400, "control character in the request target");
    for (const auto& [name, value] : head.headers) {
        if (std::any_of(name.begin(), name.end(), isControl) ||
            std::any_of(value.begin(), value.end(), isControlInValue))
            return refused(400, "control character in a header");
    }

    // Every coding of every Transfer-Encoding line, in order: "gzip, chunked" is two.
    std::vector<std::string> codings;
    bool encoded = false;
    std::optional<std::string_view> length;
    for (const auto& [name, value] : head.headers) {
        if (sameName(name, "transfer-encoding")) {
            encoded = true;
            for (std::string_view coding : headerListItems(value))
                codings.push_back(wk::asciiLower(coding));
        } else if (sameName(name, "content-length")) {
            // Two lengths that differ leave the body's end to whoever reads it; the same one twice is harmless.
            if (length && trimBlanks(value) != *length)
                return refused(400, "conflicting Content-Length");
            length = trimBlanks(value);
        }
    }
    if (encoded && length)
        return refused(400, "both Content-Length and Transfer-Encoding");

    Framing framing;
    if (encoded) {
        if (codings != std::vector<std::string>{"chunked"})
            return refused(501, "transfer coding not supported; send chunked or a Content-Length");
        framing.chunked = true;
    } else if (length) {
        if (length->empty() ||
            !std::all_of(length->begin(), length->end(), [](char c) { return c >= '0' && c <= '9'; }))
            return refused(400, "bad Content-Length");
        auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), framing.announced);
        if (error != std::errc() || framing.announced > kMaxBodyBytes)
            return refused(413, "request body too large");
    }
    // Only POSTs are read for a body; a chunked one elsewhere has no size to check before it is read.
    if (head.method != "POST" && (framing.chunked || framing.announced > kMaxIgnoredBodyBytes))
        return refused(400, "this request takes no body");
    return framing;
}

} // namespace seedservice
