#pragma once

#include <functional>
#include <string>
#include <vector>

namespace wk {

// Opens addresses with the desktop (xdg-open, started without a shell). Only http, https and mailto
// addresses are opened; anything else is refused with a console line. Also the clipboard.
class System {
public:
    // How an accepted address is started; tests put a recorder here.
    using Opener = std::function<bool(const std::string& url)>;

    System();
    explicit System(Opener opener);

    // True when the address was accepted and handed to the opener.
    bool openUrl(const std::string& url);
    static bool isAllowedUrl(const std::string& url);

    // Puts the text on the desktop's clipboard. Headless there is no desktop clipboard; the text is then
    // only remembered, so copying still works within the app.
    void copyToClipboard(const std::string& text);
    // The clipboard's text: the desktop's when there is one, else what the app copied last.
    std::string clipboardText() const;

private:
    Opener m_opener;
    std::string m_copied;
};

} // namespace wk
