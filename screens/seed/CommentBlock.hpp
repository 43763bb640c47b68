#pragma once

#include "platform/display/Group.hpp"

#include <functional>
#include <string>

namespace wk {

class Engine;

namespace protocol {
struct Comment;
}

enum class ReplyButton { Shown, Hidden };

// One comment of the comments section: "Name: " and the nickname in bold, the message wrapped to 300 points in 12-point
// type under it, the reply button at the top right, and a one-point line closing the block. Even-numbered blocks lie
// on a faint white background.
class CommentBlock : public Group {
public:
    static constexpr float kMessageWidth = 300;
    static constexpr float kPadding = 30;
    // A message longer than this is shown cut, ending in "…": no real comment is that long, and a huge one would
    // take seconds to lay out.
    static constexpr std::size_t kMaxShownMessageBytes = 2000;
    static constexpr std::size_t kMaxShownNicknameCharacters = 24;
    static constexpr Color kEvenBackground{255, 255, 255, 15};
    static constexpr Color kClosingLine{255, 255, 255, 80};

    // `number` counts from 1 in the order the comments came.
    CommentBlock(Engine& engine, const protocol::Comment& comment, int number, float width, ReplyButton reply);

    // The reply button was tapped; it hands over the comment's nickname.
    std::function<void(const std::string& nickname)> onReply;

    Size size() const override { return {m_width, m_height}; }

private:
    float m_width;
    float m_height = 0;
};

} // namespace wk
