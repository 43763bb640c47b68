/*
 * Builds one comment from back to front: background, name, message, optional reply button and
 * closing line. The measured height of the wrapped message decides the height of the block, so the
 * background starts flat and is stretched once the message exists. All layout happens in the
 * constructor; afterwards only a tap on the reply button has an effect, passing the nickname on
 * through onReply.
 */
#include "screens/seed/CommentBlock.hpp"

#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/widgets/Button.hpp"
#include "screens/parts/OneLineLabel.hpp"
#include "screens/seed/SeedToolbar.hpp"
#include "service/ScriptAnswers.hpp"

namespace wk {

namespace {

constexpr float kFontSize = 12;
constexpr float kNameTop = 5;
constexpr float kMessageTop = 21;
// A little under the picture's own size, so that a first line running under it stays clear.
constexpr Size kReplySize{34, 20};
constexpr float kReplyTop = 1;

std::string shownMessage(const std::string& message)
{
    if (message.size() <= CommentBlock::kMaxShownMessageBytes)
        return message;
    // message[cut] is the first byte left out. If a three-byte character starts at byte 1999,
    // bytes 2000 and 2001 are continuation bytes, so cut steps back to 1999 and the whole
    // character goes.
    std::size_t cut = CommentBlock::kMaxShownMessageBytes;
    // Never in the middle of a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80)
        --cut;
    return message.substr(0, cut) + "\xE2\x80\xA6";
}

} // namespace

CommentBlock::CommentBlock(Engine& engine, const protocol::Comment& comment, int number, float width, ReplyButton reply)
    : m_width(width)
{
    float left = (width - kMessageWidth) / 2;
    auto& background = add<Rect>(width, 0, number % 2 == 0 ? kEvenBackground : Color{0, 0, 0, 0});
    background.hitTestable = false;

    // Shortened for display only; the reply button below hands over the full nickname.
    std::string nickname = firstCharacters(comment.nickname, kMaxShownNicknameCharacters);
    auto& name = add<Text>(engine.fonts(), "", TextStyle{{kSystemFontBold, kFontSize}, look::kText});
    // One line beside the reply button, whatever the service sent.
    fitOneLine(name, "Name: " + nickname, kMessageWidth - kReplySize.width - 6);
    name.setPosition(left, kNameTop);
    name.hitTestable = false;
    auto& message = add<Text>(engine.fonts(), shownMessage(comment.message),
                              TextStyle{{kSystemFont, kFontSize}, look::kText, kMessageWidth});
    message.setPosition(left, kMessageTop);
    message.hitTestable = false;
    // The message starts 21 points down, so 9 of the 30 points of padding end up under it. A
    // message 45 high gives a block of 75, with the closing line at 74.
    m_height = message.height() + kPadding;
    background.height = m_height;

    if (reply == ReplyButton::Shown) {
        auto& button = add<Button>(
            engine, ButtonLook{{"buttons/reply.png"}, {"buttons/replyPressed.png"}, std::nullopt, kReplySize});
        button.setPosition(width - left - kReplySize.width, kReplyTop);
        // The nickname is copied, so the button does not depend on `comment` staying alive.
        // onReply is looked up at the tap because the owner sets it after construction.
        button.onTap = [this, nickname = comment.nickname] {
            if (auto replyTo = onReply)
                replyTo(nickname);
        };
    }
    auto& line = add<Rect>(width, 1, kClosingLine);
    line.setPosition(0, m_height - 1);
    line.hitTestable = false;
}

} // namespace wk
