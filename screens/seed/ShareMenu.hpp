#pragma once

#include "platform/display/Group.hpp"
#include "screens/seed/SeedPageContext.hpp"

namespace wk {

class Rect;
struct SocialEvent;

// The seed page's share menu: below the screen until the share button calls it, then up over a shade that dims the
// page and swallows every touch, with "Share this seed by:" and the social-network, e-mail and close buttons. The feed post goes out
// through the social client after its log-in; the mail opens in the mail composer.
class ShareMenu : public Group {
public:
    static constexpr double kSlideUpMs = 400;
    static constexpr double kCloseMs = 400;
    static constexpr double kAwayMs = 300;
    static constexpr float kPanelTop = 280;
    static constexpr const char* kTitle = "Share this seed by:";
    static constexpr const char* kPosted = "Message Posted";
    static constexpr const char* kPostFailed = "Post failed";
    static constexpr const char* kNoMail = "No mail account is set up on this device.";

    explicit ShareMenu(SeedPageContext page);

    // The share button.
    void present();

private:
    void slideAway(double durationMs);
    void postToFeed();
    void socialEvent(const SocialEvent& event);
    void mail();

    SeedPageContext m_page;
    Rect* m_shade = nullptr;
    Group* m_sheet = nullptr;
    // The pending social action: the feed post, from the social button's tap until its log-in has answered.
    bool m_feedPostPending = false;
};

} // namespace wk
