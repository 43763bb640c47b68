#include "seedservice/actions/AdminSessions.hpp"

#include "seedservice/actions/AdminToken.hpp"

#include <algorithm>

namespace seedservice {

AdminSessions::Opened AdminSessions::open()
{
    Opened opened{randomHex(32), randomHex(32)};
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    std::erase_if(m_sessions, [now](const auto& entry) { return entry.second.expires <= now; });
    if (m_sessions.size() >= kMaxSessions) {
        // The one closest to running out goes, so logging in again and again cannot fill memory.
        auto oldest = std::min_element(m_sessions.begin(), m_sessions.end(), [](const auto& a, const auto& b) {
            return a.second.expires < b.second.expires;
        });
        m_sessions.erase(oldest);
    }
    m_sessions[opened.id] = Session{opened.formToken, {}, now + kLifetime};
    return opened;
}

AdminSessions::Session* AdminSessions::live(std::string_view id)
{
    auto found = m_sessions.find(id);
    if (found == m_sessions.end())
        return nullptr;
    if (found->second.expires <= std::chrono::steady_clock::now()) {
        m_sessions.erase(found);
        return nullptr;
    }
    return &found->second;
}

std::optional<std::string> AdminSessions::formToken(std::string_view id)
{
    std::lock_guard lock(m_mutex);
    Session* session = live(id);
    return session ? std::optional(session->formToken) : std::nullopt;
}

void AdminSessions::close(std::string_view id)
{
    std::lock_guard lock(m_mutex);
    if (auto found = m_sessions.find(id); found != m_sessions.end())
        m_sessions.erase(found);
}

void AdminSessions::setNotice(std::string_view id, std::string notice)
{
    std::lock_guard lock(m_mutex);
    if (Session* session = live(id))
        session->notice = std::move(notice);
}

std::string AdminSessions::takeNotice(std::string_view id)
{
    std::lock_guard lock(m_mutex);
    Session* session = live(id);
    return session ? std::exchange(session->notice, {}) : std::string();
}

} // namespace seedservice
