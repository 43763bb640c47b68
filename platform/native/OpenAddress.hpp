#pragma once

#include <string>

namespace wk {

class Alerts;
class Owner;
class System;

// Opens an address with the system; where nothing could open it (no opener installed, or an address the
// system refuses), an alert names the address, so a tap never ends in nothing.
void openAddress(System& system, Alerts& alerts, Owner& owner, const std::string& url);

// The alert's message for an address that could not be opened.
std::string cannotOpenMessage(const std::string& url);

} // namespace wk
