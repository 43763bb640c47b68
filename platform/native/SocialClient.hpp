#pragma once

#include "platform/core/Lifetime.hpp"
#include "platform/core/OwnerBound.hpp"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace wk {

class Engine;
class SheetPanel;

// What the social network tells the app: a session change (phase "login" or "loginCancelled") or the
// answer to a request (isError and the response text).
struct SocialEvent {
    enum class Type { Session, Request };
    Type type = Type::Session;
    std::string phase = {};
    bool isError = false;
    std::string response = {};
};

// The social-network client: a consent sheet to log in, then form-encoded posts to the graph address. The
// client owns its requests.
class SocialClient : private Owner {
public:
    using Listener = std::function<void(const SocialEvent&)>;
    using Fields = std::vector<std::pair<std::string, std::string>>;

    SocialClient(Engine& engine, std::string graphUrl);
    ~SocialClient() override;

    // Asks the user for consent; the listener hears the session event and every later request answer
    // for as long as its owner lives (the owner's destruction also closes an open consent sheet).
    void login(Owner& owner, std::string appId, std::vector<std::string> permissions, Listener listener);
    // Sends the fields form-encoded to graph address + path; only POST is supported.
    void request(const std::string& path, const std::string& method, const Fields& fields);
    void logout();
    bool isLoggedIn() const { return m_loggedIn; }

    // The body a request sends: name=value pairs joined by "&", every name and value escaped.
    static std::string formEncode(const Fields& fields);

private:
    void answer(SocialEvent event);
    void closeSheet();

    Engine& m_engine;
    std::string m_graphUrl;
    OwnerBound<Listener> m_listener{[this](auto, auto&) { closeSheet(); }};
    bool m_loggedIn = false;
    WeakRef<SheetPanel> m_sheet;
};

} // namespace wk
