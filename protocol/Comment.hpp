#pragma once

#include <string>

namespace wk::protocol {

// One comment on a seed, as a fetchComments answer carries it.
struct Comment {
    std::string nickname;
    std::string message;
};

} // namespace wk::protocol
