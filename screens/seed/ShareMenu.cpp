/*
 * Builds a sheet that waits below the display and a hidden shade, then moves the two together:
 * present() brings them in and slideAway() takes them out. A feed post runs in steps: postToFeed()
 * marks it as pending and asks for a log-in, the session event sends it, and an event of another
 * type is reported in an alert. A mail is composed within the tap itself. Sliding away only hides
 * the menu, so the same object serves the next call and the answers that come after it has gone.
 */
#include "screens/seed/ShareMenu.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/MailComposer.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/native/SocialClient.hpp"
#include "platform/widgets/Button.hpp"
#include "screens/seed/ShareTexts.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"

namespace wk {

namespace {

constexpr float kButtonLeft = 40;
constexpr float kLabelLeft = 56;
constexpr float kButtonHeight = 40;
constexpr float kTitleMiddle = 22;

} // namespace

ShareMenu::ShareMenu(SeedPageContext page)
    : m_page(page)
{
    Engine& engine = page.app.engine;
    float width = engine.display().contentWidth;
    // Nothing of the page beneath takes a touch while the menu is up, and the page dims as under the other sheets.
    m_shade = &add<Rect>(width, engine.display().contentHeight, look::kDim);
    m_shade->onTouch = [](const TouchEvent&) { return true; };
    m_shade->onTap = [](const TapEvent&) { return true; };
    m_shade->alpha = 0;
    m_shade->visible = false;

    m_sheet = &add<Group>();
    // Only the sheet's y is animated, between the display's height and 0. The panel keeps its own
    // offset within the sheet, so at rest its top is at kPanelTop.
    m_sheet->y = engine.display().contentHeight;
    auto& panel = m_sheet->add<Group>();
    panel.setPosition(0, kPanelTop);
    panel.add<Image>(engine.images(), ImageSource{"share/menuBackground.png"}).hitTestable = false;
    auto& title = panel.add<Text>(engine.fonts(), kTitle,
                                  TextStyle{{kSystemFontBold, 15}, look::kText, width, TextAlign::Center});
    // Anchored at half its height, the text is centred on the y it is given, whatever height the
    // font makes it.
    title.setAnchor(0, 0.5f);
    title.setPosition(0, kTitleMiddle);
    title.hitTestable = false;

    // One row for each button. A null action means the button just closes the menu, and a null
    // label means it gets no text beside it.
    struct Choice {
        const char* picture;
        const char* pressed;
        const char* label;
        float top;
        void (ShareMenu::*action)();
    };
    const Choice choices[] = {
        {"share/social.png", "share/socialPressed.png", "Post on Facebook", 44, &ShareMenu::postToFeed},
        {"share/mail.png", "share/mailPressed.png", "Send by e-mail", 92, &ShareMenu::mail},
        {"share/close.png", "share/closePressed.png", nullptr, 140, nullptr},
    };
    for (const Choice& choice : choices) {
        auto& button = panel.add<Button>(engine, ButtonLook{{choice.picture}, {choice.pressed}});
        button.setPosition(kButtonLeft, choice.top);
        // Copied because `choices` is local to the constructor and is gone by the time a tap runs
        // the handler.
        auto action = choice.action;
        button.onTap = [this, action] {
            if (action)
                (this->*action)();
            else
                slideAway(kCloseMs);
        };
        // Only the button without an action answers the back key, so going back never starts a
        // share.
        if (!action)
            button.onBackKey = button.onTap;
        if (!choice.label)
            continue;
        auto& label = panel.add<Text>(engine.fonts(), choice.label, TextStyle{{kSystemFontBold, 15}, look::kText});
        label.setAnchor(0, 0.5f);
        label.setPosition(kButtonLeft + kLabelLeft, choice.top + kButtonHeight / 2);
        label.hitTestable = false;
    }
}

void ShareMenu::present()
{
    // Siblings added to the page after the menu would otherwise cover it.
    if (Group* page = parent())
        page->toFront(*this);
    Animator& animator = m_page.app.engine.animator();
    // A slideAway() may still be running. Left alone, it would pull against the new slide, and its
    // completion would hide the shade under an open menu.
    animator.cancelAll(*m_sheet);
    animator.cancelAll(*m_shade);
    // slideAway() leaves the shade invisible, so fading its alpha alone would show nothing.
    m_shade->visible = true;
    TransitionSpec up;
    up.y = 0.0f;
    up.durationMs = kSlideUpMs;
    up.easing = Easing::OutQuad;
    animator.start(*m_sheet, up);
    TransitionSpec dim;
    dim.alpha = 1.0f;
    dim.durationMs = kSlideUpMs;
    animator.start(*m_shade, dim);
}

// Reverses present() from wherever the sheet and shade are now. The shade stays visible through
// the fade, so the page takes no touches until it ends.
void ShareMenu::slideAway(double durationMs)
{
    Animator& animator = m_page.app.engine.animator();
    animator.cancelAll(*m_sheet);
    animator.cancelAll(*m_shade);
    TransitionSpec down;
    down.y = m_page.app.engine.display().contentHeight;
    down.durationMs = durationMs;
    down.easing = Easing::InOutQuad;
    animator.start(*m_sheet, down);
    TransitionSpec light;
    light.alpha = 0.0f;
    light.durationMs = durationMs;
    // Gone, the shade no longer holds the page's touches.
    light.onComplete = [shade = m_shade] { shade->visible = false; };
    animator.start(*m_shade, light);
}

void ShareMenu::postToFeed()
{
    slideAway(kAwayMs);
    // Set before the log-in is asked for, so the answer finds it however soon it comes.
    m_feedPostPending = true;
    const AppContext& app = m_page.app;
    app.social.login(m_page.visit, app.settings.socialAppId, {"publish_stream"},
                     [this](const SocialEvent& event) { socialEvent(event); });
}

// Receives both the answers to the log-in and the outcome of the post, told apart by the event's
// type.
void ShareMenu::socialEvent(const SocialEvent& event)
{
    AppContext& app = m_page.app;
    if (event.type == SocialEvent::Type::Session) {
        // A cancelled log-in posts nothing and says nothing.
        if (event.phase != "login" || !m_feedPostPending)
            return;
        // Cleared before sending, so one tap gives one post: a further session event, such as one
        // that follows the log-out below, stops at the check above.
        m_feedPostPending = false;
        // A favourite that has lost its row is shared under the seed text its file kept. It has no
        // web link, and the empty string makes feedMessage() leave the link out.
        std::string seed = m_page.seed.row ? m_page.seed.row->seed : m_page.seed.knownTitle;
        std::string link = seedWebLink(m_page.seed, app.settings).value_or("");
        app.social.request("me/feed", "POST", feedPost(seed, m_page.seed.platform, app.settings, link));
        app.social.logout();
        return;
    }
    // The page has no place of its own for the outcome, so an alert tells it.
    app.alerts.show(m_page.visit, "", event.isError ? kPostFailed : kPosted, {"Ok"});
}

void ShareMenu::mail()
{
    AppContext& app = m_page.app;
    MailMessage message = shareMail(m_page.seed, app.state.stat, app.settings, app.folders.documents);
    // The composer itself says where the mail went, or that it could not go.
    bool opened = app.mail.compose(*this, std::move(message));
    if (!opened && !app.mail.isAvailable())
        app.alerts.show(*this, "", kNoMail, {"Ok"});
    // The menu leaves whether or not the composer opened, so the alert is not left standing over
    // an open sheet.
    slideAway(kAwayMs);
}

} // namespace wk
