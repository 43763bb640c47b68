#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace seedservice {

// The moderators logged in to /admin, held in memory only: a restart logs everyone out. Each session
// has a form token of its own that every action must carry, so another site cannot act for a moderator.
class AdminSessions {
public:
    struct Opened {
        std::string id;
        std::string formToken;
    };

    static constexpr std::chrono::hours kLifetime{8};
    static constexpr std::size_t kMaxSessions = 64;

    Opened open();
    // The session's form token, or none when it is unknown or has run out.
    std::optional<std::string> formToken(std::string_view id);
    void close(std::string_view id);
    // A line shown once on the next page, saying what the last action did.
    void setNotice(std::string_view id, std::string notice);
    std::string takeNotice(std::string_view id);

private:
    struct Session {
        std::string formToken;
        std::string notice;
        std::chrono::steady_clock::time_point expires;
    };

    Session* live(std::string_view id);

    std::mutex m_mutex;
    std::map<std::string, Session, std::less<>> m_sessions;
};

} // namespace seedservice
