/*
 * Takes a comment from typing to the service's answer, as a chain of steps driven by callbacks.
 * send checks the length, keeps the text in m_comment and asks for the device's nickname;
 * nicknameAnswered then goes straight to addComment or opens the chooser, whose choice passes
 * through claim first. commentAnswered ends the chain with success, or with showNotSent, which
 * puts the field back for another try. m_open and m_sending guard the chain against taps and
 * submits at the wrong moment. The bar moves only vertically and the field only horizontally
 * inside it, so the two motions do not disturb each other.
 */
#include "screens/seed/ComposeBar.hpp"

#include "platform/display/Image.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/TextField.hpp"
#include "platform/net/Transport.hpp"
#include "platform/widgets/ActivityIndicator.hpp"
#include "platform/widgets/Button.hpp"
#include "platform/widgets/ScrollView.hpp"
#include "screens/seed/DismissLayer.hpp"
#include "screens/seed/NicknameChooser.hpp"
#include "service/ScriptAnswers.hpp"
#include "service/ScriptRequests.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"

namespace wk {

namespace {

constexpr float kFieldLeft = 8;
constexpr float kFieldTop = 7;
constexpr float kFieldHeight = 30;
constexpr float kSendWidth = 50;
constexpr float kSendHeight = 30;
constexpr float kMargin = 8;
constexpr double kScrollDownMs = 100;

// An axis passed as nullopt is left out of the motion.
TransitionSpec moveTo(std::optional<float> x, std::optional<float> y)
{
    TransitionSpec motion;
    motion.x = x;
    motion.y = y;
    motion.durationMs = ComposeBar::kMoveMs;
    motion.easing = Easing::InOutQuad;
    return motion;
}

} // namespace

ComposeBar::ComposeBar(SeedPageContext page, Group& pageGroup, DismissLayer& dismiss)
    : m_page(page)
    , m_pageGroup(pageGroup)
    , m_dismiss(dismiss)
{
    Engine& engine = page.app.engine;
    float width = engine.display().contentWidth;
    add<Image>(engine.images(), ImageSource{"bars/composeBar.png"}, Size{width, kHeight}).hitTestable = false;

    // On a display 320 wide the send button starts at 262 and the field is 246 wide, leaving 8
    // points on either side of the field and to the right of the button.
    float sendLeft = width - kMargin - kSendWidth;
    m_field =
        &add<TextField>(engine,
                        EditableOptions{.frame = {kFieldLeft, kFieldTop, sendLeft - kMargin - kFieldLeft, kFieldHeight},
                                        .text = kHint,
                                        .initial = InitialText::Hint,
                                        .fontSize = 15,
                                        .textColor = Color::rgb(0x000000)});
    m_field->onEdit = [this](const EditEvent& event) {
        // The keyboard's submit key does the same as the send button, but it needs this guard: the
        // button is hidden while sending, the key is not.
        if (event.phase == EditPhase::Submitted && m_open && !m_sending) {
            send();
            return;
        }
        if (event.phase != EditPhase::Began)
            return;
        // Only the first time: a comment kept after a cancelled nickname must not vanish when the field is tapped.
        if (!m_prefilled && !m_edited)
            m_field->setText("");
        // Set when editing begins, not when text changes, and never reset. The hint is therefore
        // cleared at most once, and nicknameAnswered can tell a field nobody has entered.
        m_edited = true;
    };
    // The field waits beyond the right edge until raise slides it in.
    fieldOut(Animate::No);

    m_send = &add<Button>(engine, ButtonLook{{"buttons/send.png"}, {"buttons/sendPressed.png"}});
    m_send->setPosition(sendLeft, kFieldTop);
    m_send->onTap = [this] { send(); };
    // Stands in the same place as the send button; setSending shows one or the other.
    m_sendWaiting = &add<Group>();
    m_sendWaiting->setPosition(sendLeft, kFieldTop);
    m_sendWaiting->add<Image>(engine.images(), ImageSource{"buttons/sendDisabled.png"});
    auto& spinner = m_sendWaiting->add<ActivityIndicator>(engine, ActivityIndicator::kNaturalSize * 0.7f);
    spinner.setAnchor(0.5f, 0.5f);
    spinner.setPosition(kSendWidth / 2, kSendHeight / 2);
    m_sendWaiting->visible = false;

    // A tap beside the bar is ignored while sending, so the bar stays up until the answer decides
    // what happens.
    m_dismiss.onTapped = [this] {
        if (m_open && !m_sending)
            close();
    };
}

void ComposeBar::setScrollView(ScrollView& scrollView)
{
    m_scrollView = &scrollView;
    // The resting position that raise and close measure from, so the scroll view must be in its
    // normal place when it is handed over.
    m_scrollHome = scrollView.y;
    m_dismiss.setScrollView(&scrollView);
}

void ComposeBar::open() { raise(); }

void ComposeBar::reply(const std::string& nickname)
{
    // Replaces whatever was in the field, even when the bar is already up and raise does nothing.
    m_field->setText("@" + nickname + ", ");
    // Must be set before raise gives the field focus, or the first editing event would clear the
    // "@" text.
    m_prefilled = true;
    raise();
}

void ComposeBar::raise()
{
    if (m_open)
        return;
    Engine& engine = m_page.app.engine;
    // Stops a closing motion that may still be running, which would otherwise pull the bar the
    // other way. The same holds for the scroll view and the field.
    engine.animator().cancelAll(*this);
    engine.animator().start(*this, moveTo(std::nullopt, -kRise));
    // There is no scroll view until the page's body is built, yet the comment bar can exist before
    // that.
    if (m_scrollView) {
        engine.animator().cancelAll(*m_scrollView);
        engine.animator().start(*m_scrollView, moveTo(std::nullopt, m_scrollHome - kPageRise));
        m_scrollView->scrollToBottom(Animate::Yes, kScrollDownMs);
    }
    fieldIntoBar();
    m_field->takeFocus();
    m_dismiss.visible = true;
    m_open = true;
}

// Reverses raise but leaves the text alone, so a half-written comment is still there when the bar
// is opened again.
void ComposeBar::close()
{
    Engine& engine = m_page.app.engine;
    engine.animator().cancelAll(*this);
    engine.animator().start(*this, moveTo(std::nullopt, 0.0f));
    if (m_scrollView) {
        engine.animator().cancelAll(*m_scrollView);
        engine.animator().start(*m_scrollView, moveTo(std::nullopt, m_scrollHome));
    }
    fieldOut(Animate::Yes);
    m_field->dropFocus();
    m_dismiss.visible = false;
    m_open = false;
}

void ComposeBar::fieldIntoBar()
{
    Animator& animator = m_page.app.engine.animator();
    animator.cancelAll(*m_field);
    animator.start(*m_field, moveTo(kFieldLeft, std::nullopt));
}

void ComposeBar::fieldOut(Animate animate)
{
    float away = m_page.app.engine.display().contentWidth + kMargin;
    Animator& animator = m_page.app.engine.animator();
    animator.cancelAll(*m_field);
    if (animate == Animate::Yes)
        animator.start(*m_field, moveTo(away, std::nullopt));
    else
        m_field->x = away;
}

// Changes the flag and the button together. claim and closeChooser set only the flag, leaving the
// button's look as it is.
void ComposeBar::setSending(bool sending)
{
    m_sending = sending;
    m_send->visible = !sending;
    m_sendWaiting->visible = sending;
}

void ComposeBar::send()
{
    // The hint is stored as the field's text, so without this check its 23 or more bytes would
    // pass as a comment.
    std::string text = m_field->isHint() ? std::string() : m_field->text();
    // Length is counted in UTF-8 bytes: "nice seed" has 9 and is refused, while five two-byte
    // letters make 10 and pass.
    if (text.size() < kMinCommentBytes) {
        m_page.app.alerts.show(m_page.visit, "", kTooShort, {"Ok"});
        return;
    }
    m_comment = std::move(text);
    // The field leaves the bar while the request runs. Each way back to editing must call
    // fieldIntoBar, as showNotSent and the chooser's cancel do.
    fieldOut(Animate::No);
    setSending(true);
    const AppContext& app = m_page.app;
    std::string url = seedscript::checkNick(app.settings.serviceBaseUrl, app.state.udid);
    app.engine.transport().send(m_page.visit, HttpRequest{HttpRequest::Method::Get, url, {}},
                                [this](const HttpResponse& answer) { nicknameAnswered(answer); });
}

void ComposeBar::nicknameAnswered(const HttpResponse& answer)
{
    auto own = seedscript::parseOwnNickname(answer);
    // No answer is no nickname: sending under an empty one would only be refused.
    if (!own || (own->nickname && own->nickname->empty())) {
        showNotSent();
        return;
    }
    // The answer was readable but holds no nickname, so this device has to choose one. m_comment
    // keeps the text until the chooser is done.
    if (!own->nickname) {
        setSending(false);
        chooseNickname();
        return;
    }
    // Text arriving from send has passed the length check, so in that case m_edited is what
    // decides.
    if (m_comment.empty() || !m_edited) {
        setSending(false);
        fieldIntoBar();
        m_page.app.alerts.show(m_page.visit, "", kForgot, {"Ok"});
        return;
    }
    addComment(*own->nickname);
}

void ComposeBar::chooseNickname()
{
    Engine& engine = m_page.app.engine;
    // Added to the page's group, not to the bar, so that it can cover the screen.
    m_chooser = &m_pageGroup.add<NicknameChooser>(engine, m_page.app.alerts);
    m_chooser->onCancel = [this] {
        closeChooser();
        fieldIntoBar();
        m_prefilled = false;
        m_field->takeFocus();
    };
    m_chooser->onChoose = [this](const std::string& nickname) { claim(nickname); };
    m_chooser->focus();
}

void ComposeBar::closeChooser()
{
    // Lets commentAnswered and showNotSent call this whether or not a nickname had to be chosen.
    if (!m_chooser)
        return;
    // Often from inside one of the chooser's own buttons.
    m_page.app.engine.destroyLater(m_pageGroup.take(*m_chooser));
    m_chooser = nullptr;
    // claim leaves the flag set after a taken name, so cancelling the chooser has to clear it
    // here.
    m_sending = false;
}

void ComposeBar::claim(const std::string& nickname)
{
    m_sending = true;
    const AppContext& app = m_page.app;
    std::string url = seedscript::addNick(app.settings.serviceBaseUrl, nickname, app.state.udid);
    app.engine.transport().send(m_page.visit, HttpRequest{HttpRequest::Method::Get, url, {}},
                                [this, nickname](const HttpResponse& answer) {
                                    // The user may have cancelled while the request was under way;
                                    // the comment is then not sent.
                                    if (!m_chooser)
                                        return;
                                    // Only a taken name stops here, with the chooser still open
                                    // for another try. Any other result goes on to addComment,
                                    // whose own answer decides what the user is told.
                                    if (seedscript::parseClaimNickname(answer) == seedscript::NicknameClaim::Taken) {
                                        m_chooser->chooseAgain();
                                        m_page.app.alerts.show(m_page.visit, "", kNameTaken, {"Ok"});
                                        return;
                                    }
                                    addComment(nickname);
                                });
}

void ComposeBar::addComment(const std::string& nickname)
{
    const AppContext& app = m_page.app;
    // Sends m_comment and not the field's current text. A seed without a catalogue row is sent
    // with an empty seed text.
    std::string url = seedscript::addComment(app.settings.serviceBaseUrl, nickname, m_page.target(), app.state.udid,
                                             m_comment, m_page.seed.row ? m_page.seed.row->seed : std::string());
    app.engine.transport().send(m_page.visit, HttpRequest{HttpRequest::Method::Get, url, {}},
                                [this](const HttpResponse& answer) { commentAnswered(answer); });
}

void ComposeBar::commentAnswered(const HttpResponse& answer)
{
    // Only an answer that came says the comment arrived; otherwise it stays in the bar to be sent again.
    if (answer.isError || answer.status != 200) {
        showNotSent();
        return;
    }
    // The chooser stays up through both claim and addComment, and goes only now that the comment
    // has been accepted.
    closeChooser();
    setSending(false);
    m_field->setText("");
    m_prefilled = false;
    close();
    m_page.app.alerts.show(m_page.visit, "", kSent, {"Ok"});
}

// The common end of every failed step. It does not touch the field's text, so the user can tap
// send again without retyping.
void ComposeBar::showNotSent()
{
    closeChooser();
    setSending(false);
    fieldIntoBar();
    m_field->takeFocus();
    m_page.app.alerts.show(m_page.visit, "", kNotSent, {"Ok"});
}

} // namespace wk
