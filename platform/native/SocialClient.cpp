/*
 * Runs the log-in consent sheet and sends form posts, reporting both through one listener. login()
 * stores the listener with its owner and shows the sheet, whose buttons lead to answer().
 * request() needs the logged-in flag that the consent button sets, and it reports refusals through
 * the same listener as real responses. The flag lives only in memory.
 */
#include "platform/native/SocialClient.hpp"

#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/native/SheetPanel.hpp"
#include "platform/net/Transport.hpp"
#include "platform/net/UrlEscape.hpp"
#include "platform/widgets/Pressable.hpp"

namespace wk {
namespace {
constexpr float kMargin = 20;
} // namespace

SocialClient::SocialClient(Engine& engine, std::string graphUrl)
    : m_engine(engine)
    , m_graphUrl(std::move(graphUrl))
{}

SocialClient::~SocialClient()
{
    // Requests still under way have callbacks that use this client, so they are cancelled before
    // its members go.
    cancelBound();
    closeSheet();
}

std::string SocialClient::formEncode(const Fields& fields)
{
    std::string body;
    // The separator depends on the body so far, so the first pair gets none: a=1 and b=2 give
    // "a=1&b=2".
    for (const auto& [name, value] : fields)
        body += (body.empty() ? "" : "&") + escapeUrlValue(name) + "=" + escapeUrlValue(value);
    return body;
}

void SocialClient::closeSheet()
{
    if (SheetPanel* sheet = m_sheet.get())
        sheet->dismiss();
    m_sheet.reset();
}

void SocialClient::answer(SocialEvent event)
{
    // Without a listener, because login() was never called or its owner has gone, the event is
    // dropped. Otherwise the listener stays registered, since one log-in is followed by many
    // request answers.
    if (m_listener.empty())
        return;
    // The listener may log in again or destroy its owner, so it runs from a copy.
    auto listener = m_listener.begin()->second.entry;
    if (listener)
        listener(event);
}

void SocialClient::login(Owner& owner, std::string appId, std::vector<std::string> permissions, Listener listener)
{
    // A new log-in replaces the earlier listener, which hears nothing more, not even answers to
    // requests it started. An open consent sheet is closed as well, so two never stand on top of
    // each other.
    m_listener.clear();
    m_listener.add(owner, std::move(listener));
    closeSheet();
    auto& sheet = SheetPanel::open(m_engine, "Log in", "Cancel", "");
    m_sheet = WeakRef<SheetPanel>(sheet);
    auto& fonts = m_engine.fonts();
    float width = sheet.width();
    Group& body = sheet.body();
    body.add<Rect>(width, sheet.bodyHeight(), look::kGround);

    auto& card = body.add<Group>();
    card.setPosition(kMargin, 30);
    float cardWidth = width - 2 * kMargin;
    // The panel is added first so that it lies behind the texts. Its height stays 0 until the
    // button is placed, because that depends on how many lines the texts wrap to.
    auto& panel = card.add<Rect>(cardWidth, 0, look::kPanelRadius, look::kPanel);
    panel.strokeColor = look::kPanelEdge;
    auto& heading = card.add<Text>(fonts, "Worldkeys would like to post to your feed",
                                   TextStyle{{kSystemFontBold, 17}, look::kText, cardWidth - 32, TextAlign::Center});
    heading.setPosition(16, 20);
    std::string asked = "It asks for:";
    for (const auto& permission : permissions)
        asked += "\n\xE2\x80\xA2 " + permission;
    asked += "\n\nApplication " + appId;
    auto& details = card.add<Text>(fonts, asked, TextStyle{{kSystemFont, 14}, look::kMuted, cardWidth - 32});
    details.setPosition(16, heading.y + heading.height() + 14);

    auto& button = card.add<Group>();
    float buttonWidth = cardWidth - 32;
    button.setPosition(16, details.y + details.height() + 22);
    auto& face = button.add<Rect>(buttonWidth, 44, look::kCornerRadius, Color{});
    face.gradient = Gradient{look::kAccentLight, look::kAccent};
    auto& label = button.add<Text>(fonts, "Log in",
                                   TextStyle{{kSystemFontBold, 17}, look::kText, buttonWidth, TextAlign::Center});
    label.y = (44 - label.height()) / 2;
    panel.height = button.y + 44 + 20;
    makePressable(button, m_engine.input(),
                  {.onPress =
                       [&face] {
                           face.gradient = Gradient{look::kAccent, look::kAccentDark};
                       },
                   .onRelease =
                       [&face] {
                           face.gradient = Gradient{look::kAccentLight, look::kAccent};
                       },
                   .onTap =
                       [this] {
                           // The flag is set before the listener hears of the log-in, so the
                           // listener can send a request from within the event.
                           closeSheet();
                           m_loggedIn = true;
                           answer({SocialEvent::Type::Session, "login"});
                       }});
    // Cancelling leaves the flag alone: a user who was logged in before opening this sheet still
    // is.
    sheet.onLeft = [this] {
        closeSheet();
        answer({SocialEvent::Type::Session, "loginCancelled"});
    };
    sheet.present();
}

void SocialClient::request(const std::string& path, const std::string& method, const Fields& fields)
{
    // A refused request is answered at once, before request() returns, whereas a sent one is
    // answered when the response arrives.
    if (!m_loggedIn || method != "POST") {
        answer({SocialEvent::Type::Request, "", true, m_loggedIn ? "unsupported method" : "not logged in"});
        return;
    }
    std::string url = m_graphUrl;
    // A slash is added only if neither side brings one: "graph" and "feed" become "graph/feed",
    // while "graph/" and "feed" are simply joined.
    if (!url.empty() && url.back() != '/' && (path.empty() || path.front() != '/'))
        url += '/';
    url += path;
    HttpRequest post{HttpRequest::Method::Post, url, formEncode(fields)};
    m_engine.transport().send(*this, std::move(post), [this](const HttpResponse& response) {
        // Statuses from 200 to 299 count as success unless the transport flagged an error. The
        // body is passed on either way, so the listener can read the server's error text.
        bool failed = response.isError || response.status < 200 || response.status >= 300;
        answer({SocialEvent::Type::Request, "", failed, response.body});
    });
}

// Only the local flag changes: nothing is sent, the listener stays, and requests already under way
// still report.
void SocialClient::logout() { m_loggedIn = false; }

} // namespace wk
