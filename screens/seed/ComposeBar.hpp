#pragma once

#include "platform/display/Group.hpp"
#include "platform/widgets/ScrollMotion.hpp"
#include "screens/seed/SeedPageContext.hpp"

#include <optional>
#include <string>

namespace wk {

class Button;
class DismissLayer;
class NicknameChooser;
class ScrollView;
class TextField;
struct HttpResponse;

// The bar that rises from behind the seed page's bottom bar while the user writes a comment: the comment field and the
// send button above the keyboard. It runs the whole of writing one: opening (comment or reply), closing on a tap
// beside it, and sending, with the nickname check and, for a device without a nickname, the nickname chooser.
class ComposeBar : public Group {
public:
    static constexpr float kHeight = 44;
    static constexpr float kRise = 216;
    static constexpr float kPageRise = 207;
    static constexpr double kMoveMs = 250;
    static constexpr std::size_t kMinCommentBytes = 10;
    static constexpr const char* kHint = "Type in your message here";
    static constexpr const char* kTooShort = "Your comment must at least be 10 characters long";
    static constexpr const char* kForgot = "You forgot to type a comment";
    static constexpr const char* kSent =
        "Your comment has been sent! It can take a few minutes before it shows in the app, please be patient.";
    static constexpr const char* kNotSent = "Your comment could not be sent. Please try again.";
    static constexpr const char* kNameTaken = "The nickname is taken, try a different name";

    // `page` is the screen's group, which the nickname chooser covers; `dismiss` lies over it while the bar is up.
    ComposeBar(SeedPageContext page, Group& pageGroup, DismissLayer& dismiss);

    // The page's scroll view, once its body exists; it moves up with the bar.
    void setScrollView(ScrollView& scrollView);
    // The comment button.
    void open();
    // A reply button: the field starts with "@" + nickname + ", ".
    void reply(const std::string& nickname);

private:
    void raise();
    void close();
    void send();
    void nicknameAnswered(const HttpResponse& answer);
    void chooseNickname();
    void claim(const std::string& nickname);
    void addComment(const std::string& nickname);
    void commentAnswered(const HttpResponse& answer);
    void fieldIntoBar();
    void fieldOut(Animate animate);
    void setSending(bool sending);
    void closeChooser();
    void showNotSent();

    SeedPageContext m_page;
    Group& m_pageGroup;
    DismissLayer& m_dismiss;
    ScrollView* m_scrollView = nullptr;
    float m_scrollHome = 0;
    TextField* m_field = nullptr;
    Button* m_send = nullptr;
    Group* m_sendWaiting = nullptr;
    NicknameChooser* m_chooser = nullptr;
    // The text that passed the length check, sent as it was when the user tapped send.
    std::string m_comment;
    bool m_open = false;
    bool m_sending = false;
    bool m_prefilled = false;
    bool m_edited = false;
};

} // namespace wk
