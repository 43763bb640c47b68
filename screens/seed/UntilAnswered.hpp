#pragma once

#include "platform/net/Transport.hpp"

#include <functional>
#include <string>

namespace wk {

class Engine;

// How long a part of the seed page waits, after a request found no connection, before it asks again.
inline constexpr double kAskAgainMs = 3000;

// GETs the address and, each time no answer at all comes (no connection), calls `unreachable` and asks again
// kAskAgainMs later, so what needs the service loads once the network is back without the page being opened
// again. Every try is bound to `owner`; the first answer goes to `answered`.
void getUntilAnswered(Engine& engine, Owner& owner, std::string url, std::function<void()> unreachable,
                      Completion answered);

} // namespace wk
