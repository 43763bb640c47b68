#pragma once

#include "platform/display/Group.hpp"
#include "screens/seed/SeedPageContext.hpp"

#include <functional>
#include <string>
#include <vector>

namespace wk {

class Button;
class Engine;
class ScrollView;

// The content of the seed page's scroll view, from top to bottom: the gallery area with the uploader and the version
// over its corners, the comment button and rating strip (current versions only), the description, the seed string, and
// the comments section, which shows its loading look until the comments are put in it.
class SeedBody : public Group {
public:
    static constexpr float kGalleryHeight = 212;
    static constexpr float kMargin = 10;
    static constexpr const char* kLoadingComments = "Loading comments..";
    static constexpr const char* kGone = "This seed is no longer in the catalogue.";

    // `screenshots` are the gallery's names; none leaves the gallery area empty.
    SeedBody(SeedPageContext page, ScrollView& scrollView, const std::vector<std::string>& screenshots);

    std::function<void()> onComment;
    std::function<void()> onCopySeed;

    // Where the comments go, from kCommentsTop down; holds the loading look until endCommentsLoading().
    Group& commentsSection() { return *m_comments; }
    static constexpr float kCommentsTop = 10;
    void endCommentsLoading();
    // Null on a seed of an older game version, which takes no comments.
    Button* commentButton() const { return m_commentButton; }

private:
    float addGalleryArea(SeedPageContext page, ScrollView& scrollView, const std::vector<std::string>& screenshots);
    float addStrip(SeedPageContext page, float top);
    void addGone(SeedPageContext page);
    void addComments(Engine& engine, float top);

    Group* m_comments = nullptr;
    DisplayObject* m_commentsLoading = nullptr;
    DisplayObject* m_commentsRoom = nullptr;
    Button* m_commentButton = nullptr;
};

} // namespace wk
