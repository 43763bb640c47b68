#pragma once

#include "seedservice/actions/AdminSessions.hpp"
#include "seedservice/core/Request.hpp"

#include <filesystem>

namespace seedservice {

class Store;

// /admin: moderating uploads in a browser. A moderator logs in with the token `seedservice admin-token`
// made, and sees the waiting uploads with their pictures (Approve, Reject) and the latest approved ones
// (Withdraw). Actions are form POSTs carrying the session's form token; every answer forbids framing,
// sniffing and anything but this site's own pictures, styles and forms, and escapes what users typed.
class AdminPage {
public:
    AdminPage(Store& store, std::filesystem::path dataDir);

    static bool serves(std::string_view path) { return path == "/admin" || path.starts_with("/admin/"); }
    Response handle(const Request& request);

private:
    Response overview(const std::string& session, const std::string& formToken);
    Response logIn(const Request& request);
    Response picture(const Request& request);
    Response act(const std::string& action, const std::string& session, const Request& request);

    Store& m_store;
    std::filesystem::path m_dataDir;
    AdminSessions m_sessions;
};

} // namespace seedservice
