/*
 * Derives a fixed token from the device identifier at construction and, on each registration
 * request, dispatches it as a runtime event after a delay.
 */
#include "platform/native/PushRegistration.hpp"

#include "platform/engine/Engine.hpp"

#include <cstdint>
#include <cstdio>

namespace wk {

std::string PushRegistration::tokenFor(const std::string& deviceId)
{
    // FNV-1a is fixed by definition, unlike std::hash, so the token survives rebuilds.
    std::string token;
    for (std::uint64_t part = 0; part < 4; ++part) {
        // The part number alters the starting value, so the four passes over the same text give
        // different 16-digit pieces, 64 digits in total.
        std::uint64_t hash = 0xcbf29ce484222325ull ^ part;
        for (char c : "push:" + deviceId) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ull;
        }
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        token += hex;
    }
    return token;
}

PushRegistration::PushRegistration(Engine& engine, std::string deviceId)
    : m_engine(engine)
    , m_token(tokenFor(deviceId))
{}

// A pending timer uses the engine and the token, so it is cancelled before the members go.
PushRegistration::~PushRegistration() { cancelBound(); }

void PushRegistration::registerForPush(std::vector<std::string>)
{
    m_engine.timers().after(*this, kDelayMs, [this] {
        m_engine.events().dispatch(RuntimeEvent{"remoteRegistration", {{"token", m_token}}});
    });
}

} // namespace wk
