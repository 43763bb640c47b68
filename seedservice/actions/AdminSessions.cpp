/*
 * Turns a random session id into the digests that the store and the page's forms use, and leaves
 * all session state to the store. open hands out the id; the other methods take it back and hash
 * it with sessionDigest to find the same session.
 */
#include "seedservice/actions/AdminSessions.hpp"

#include "platform/core/Sha256.hpp"
#include "seedservice/actions/AdminToken.hpp"
#include "seedservice/store/Store.hpp"

namespace seedservice {
namespace {

// The purpose prefix makes one id give two unrelated digests, so the stored one does not reveal
// the form token.
std::string digestOf(std::string_view purpose, std::string_view id)
{
    wk::Sha256 hash;
    hash.add(purpose);
    hash.add(id);
    return hash.hex();
}

std::string sessionDigest(std::string_view id) { return digestOf("session\n", id); }

int64_t unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

Result<std::string> AdminSessions::open()
{
    std::string id = randomHex(32);
    int64_t now = unixNow();
    // With now at 1000 the session runs out at 1000 + 28800 = 29800.
    Status opened =
        m_store.openAdminSession(sessionDigest(id), now + std::chrono::seconds(kLifetime).count(), now, kMaxSessions);
    if (!opened.ok())
        return Failure{opened.error()};
    return id;
}

std::optional<std::string> AdminSessions::formToken(std::string_view id)
{
    auto live = m_store.adminSessionLive(sessionDigest(id), unixNow());
    return live.ok() && live.value() ? std::optional(digestOf("form\n", id)) : std::nullopt;
}

void AdminSessions::close(std::string_view id) { (void)m_store.closeAdminSession(sessionDigest(id)); }

void AdminSessions::setNotice(std::string_view id, std::string notice)
{
    (void)m_store.setAdminNotice(sessionDigest(id), notice);
}

std::string AdminSessions::takeNotice(std::string_view id)
{
    // A store failure reads as no notice.
    auto notice = m_store.takeAdminNotice(sessionDigest(id), unixNow());
    return notice.ok() ? notice.value() : std::string();
}

} // namespace seedservice
