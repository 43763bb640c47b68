#pragma once

#include "tests/seed/SeedFixture.hpp"

#include <string>
#include <vector>

namespace wk {

// A seed page whose comments a test gives, with the places a user's finger goes to write one.
class CommentsTest : public SeedPageTest {
protected:
    static constexpr Point kCommentButton{32, 305};
    static constexpr Point kSend{287, 242};
    static constexpr Point kChoose{110, 203};
    static constexpr Point kCancel{210, 203};
    static constexpr Point kPageAboveTheBar{160, 150};

    // "NameNNN" writes "Message NNN" for n from 1 to count, under a seed of the PC catalogue.
    void addComments(std::int64_t seed, int count);
    void addComment(std::int64_t seed, const std::string& nickname, const std::string& message);
    // Opens the seed from the featured list and waits for its comments.
    void open(std::int64_t seed);
    // The comment button, then text typed into the comment field.
    void write(const std::string& text);
    // The device's own nickname at the service.
    void ownNickname(const std::string& nickname);
    // The messages the service keeps for the seed under the nickname, in the order written.
    std::vector<std::string> storedComments(std::int64_t seed, const std::string& nickname);
    // Scrolls until the text is on screen.
    bool scrollTo(const std::string& text);
    // Taps the reply button of the comment block that shows this name line.
    void tapReplyOf(const std::string& nameLine);
    // Where the send button's picture is, in stage points; none when it is not shown.
    std::optional<Point> sendButton();
    void backspace(int times);
    // Comment blocks on the page, scrolled into view or not.
    int blocksDrawn() { return textsStartingWith("Name: "); }
};

} // namespace wk
