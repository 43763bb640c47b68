#pragma once

#include "platform/core/Lifetime.hpp"

#include <string>
#include <vector>

namespace wk {

class Engine;

// Push-notification registration: shortly after it is asked, the runtime event "remoteRegistration"
// carries this device's token in its field "token". The token is the same on every run of a device. The
// registration owns its pending delivery.
class PushRegistration : private Owner {
public:
    static constexpr double kDelayMs = 300;

    PushRegistration(Engine& engine, std::string deviceId);
    ~PushRegistration() override;

    void registerForPush(std::vector<std::string> kinds);
    const std::string& token() const { return m_token; }

    // 64 hex digits derived from the device identifier.
    static std::string tokenFor(const std::string& deviceId);

private:
    Engine& m_engine;
    std::string m_token;
};

} // namespace wk
