#pragma once

#include <exception>
#include <optional>
#include <string>

namespace wk {

// Screen module code is foreign to the scene manager: a failure inside it is caught here and comes back as
// its message (empty when it had none), so the manager can report it without letting it cross the event loop.
template<typename Call>
std::optional<std::string> protectedCall(Call&& call)
{
    try {
        call();
        return std::nullopt;
    } catch (const std::exception& failure) {
        return std::string(failure.what());
    } catch (...) {
        return std::string();
    }
}

} // namespace wk
