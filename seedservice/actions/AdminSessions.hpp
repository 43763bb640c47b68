#pragma once

#include "seedservice/core/Failure.hpp"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace seedservice {

class Store;

// The moderators logged in to /admin, kept in the store so that every process on it knows them. The
// store holds only a digest of each session id, and the form token every action must carry (so another
// site cannot act for a moderator) is derived from the id, so neither can be read back from the store.
class AdminSessions {
public:
    static constexpr std::chrono::hours kLifetime{8};
    static constexpr int kMaxSessions = 64;

    explicit AdminSessions(Store& store)
        : m_store(store)
    {}

    // A new session's id, for the moderator's cookie.
    Result<std::string> open();
    // The session's form token, or none when it is unknown, has run out or the store cannot say.
    std::optional<std::string> formToken(std::string_view id);
    void close(std::string_view id);
    // A line shown once on the next page, saying what the last action did.
    void setNotice(std::string_view id, std::string notice);
    std::string takeNotice(std::string_view id);

private:
    Store& m_store;
};

} // namespace seedservice
