#pragma once

#include "platform/display/Group.hpp"
#include "screens/seed/CommentBlock.hpp"
#include "screens/seed/SeedPageContext.hpp"
#include "service/ScriptAnswers.hpp"

#include <functional>
#include <string>
#include <vector>

namespace wk {

class Engine;
class Text;
struct HttpResponse;

// The comments of the seed page: the "Comments" heading, then the comments 45 at a time with a "Load more comments" row
// under them while some remain. All comments come in one answer and stay here; each row draws the next 45 of them.
class CommentsSection : public Group {
public:
    static constexpr int kBlockSize = 45;
    static constexpr float kLoadMoreHeight = 50;
    static constexpr const char* kHeading = "Comments";
    static constexpr const char* kEmpty = "Be the first to comment this seed!";
    static constexpr const char* kLoadMore = "Load more comments";
    static constexpr const char* kFetching = "Fetching comments..";
    static constexpr const char* kUnreadable = "Comments could not be loaded";
    static constexpr const char* kNeedsConnection = "Comments need a connection";

    // Replies hidden: the seed takes no comments (an older game version).
    CommentsSection(Engine& engine, float width, ReplyButton replies);

    // Asks the service for the seed's comments and shows them when they come, unless the page was left by then.
    // Without a connection it says so and keeps asking, so they come in once the network is back.
    void load(SeedPageContext page);
    // Shows the comments of an answer, or says that they could not be loaded.
    void show(const HttpResponse& answer);

    // The section shows its list (or its note) and no longer needs the page's loading look.
    std::function<void()> onShown;
    std::function<void(const std::string& nickname)> onReply;

    int shownCount() const { return m_shown; }

private:
    Group& addNote(const char* text, float top);
    void showUnreachable();
    void drawNext();
    void addLoadMore();
    void fetchMore();

    Engine& m_engine;
    float m_width;
    ReplyButton m_replies;
    std::vector<protocol::Comment> m_comments;
    int m_shown = 0;
    float m_bottom = 0;
    Group* m_loadMore = nullptr;
    Group* m_unreachable = nullptr;
};

} // namespace wk
