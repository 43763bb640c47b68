#pragma once

#include <functional>
#include <string>
#include <vector>

namespace wk {

// Opens addresses with the desktop (xdg-open, started without a shell). Only http, https and mailto
// addresses are opened; anything else is refused with a console line.
class System {
public:
    // How an accepted address is started; tests put a recorder here.
    using Opener = std::function<bool(const std::string& url)>;

    System();
    explicit System(Opener opener);

    // True when the address was accepted and handed to the opener.
    bool openUrl(const std::string& url);
    static bool isAllowedUrl(const std::string& url);

private:
    Opener m_opener;
};

} // namespace wk
