/*
 * Hands an address to the system and, if that reports failure, shows the owner an alert with the
 * address on its own line.
 */
#include "platform/native/OpenAddress.hpp"

#include "platform/native/Alerts.hpp"
#include "platform/native/System.hpp"

namespace wk {

std::string cannotOpenMessage(const std::string& url)
{
    return "Nothing on this computer could open the address:\n" + url;
}

void openAddress(System& system, Alerts& alerts, Owner& owner, const std::string& url)
{
    if (!system.openUrl(url))
        alerts.show(owner, "", cannotOpenMessage(url), {"Ok"});
}

} // namespace wk
