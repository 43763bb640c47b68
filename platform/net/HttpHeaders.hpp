#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wk {

struct HttpHeader {
    std::string name;
    std::string value;
};
using HttpHeaders = std::vector<HttpHeader>;

// Header names are compared without regard to the case of their letters.
bool isNamed(const HttpHeader& header, std::string_view name);
// The value of the first header of that name, whatever the case of its letters.
std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name);
// A value that can go out in a header line as it is: printable ASCII only, so no CR or LF can start a
// header of its own.
bool isSafeHeaderValue(std::string_view value);
// A header that can go out as it is: its name a token of letters, digits and '-', its value safe.
bool isSendable(const HttpHeader& header);
// One received header line ("Name: value" with its line end) as a header; none for a status line, the
// blank line that ends the head, or a line without a name.
std::optional<HttpHeader> parseHeaderLine(std::string_view line);

} // namespace wk
