#pragma once

#include "seedservice/core/Request.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace seedservice {

// A request head as it came: the method, the whole target and every header line in order.
struct RequestHead {
    std::string_view method;
    std::string_view target;
    std::vector<std::pair<std::string_view, std::string_view>> headers = {};
};

// How the body of a request is delimited, or why its head cannot be served at all.
struct Framing {
    // Sent at once, and the connection closed: nothing after such a head can be trusted to be a body.
    std::optional<Response> refusal;
    // The announced Content-Length; 0 for no body or a chunked one.
    std::size_t announced = 0;
    bool chunked = false;
};

// Bodies a request that takes none may still carry, and be ignored.
inline constexpr std::size_t kMaxIgnoredBodyBytes = 1024;

// Refuses heads whose framing is contradictory or unsupported: a control byte in the target or a
// header, Content-Length together with Transfer-Encoding, a transfer coding other than chunked, a
// body on a request that takes none, a body larger than any request may send.
Framing frameRequest(const RequestHead& head);

} // namespace seedservice
