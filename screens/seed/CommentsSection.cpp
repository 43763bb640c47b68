/*
 * Requests a seed's comments once the page calls load, then stacks them downwards in batches from
 * the single answer. m_bottom is the shared cursor: blocks advance it, while notes, the load-more
 * row and the waiting look are placed at it without moving it, so whatever replaces them starts in
 * the same spot. m_shown counts the comments drawn so far and tells drawNext where to resume. A
 * tap on the row runs fetchMore, which waits briefly and calls drawNext again, with no new
 * request.
 */
#include "screens/seed/CommentsSection.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/net/Transport.hpp"
#include "platform/widgets/Pressable.hpp"
#include "screens/parts/WaitingLook.hpp"
#include "screens/seed/UntilAnswered.hpp"
#include "service/ScriptRequests.hpp"
#include "state/AppContext.hpp"

#include <algorithm>
#include <iostream>
#include <utility>

namespace wk {

namespace {

constexpr float kHeadingTop = 6;
constexpr float kHeadingGap = 10;
constexpr float kNoteGap = 10;
// Drawing the next comments takes no time at all, so "Fetching comments.." stays a moment to say that the tap
// was taken.
constexpr double kFetchingMs = 120;

} // namespace

CommentsSection::CommentsSection(Engine& engine, float width, ReplyButton replies)
    : m_engine(engine)
    , m_width(width)
    , m_replies(replies)
{
    auto& heading =
        add<Text>(engine.fonts(), kHeading, TextStyle{{kSystemFontBold, 16}, look::kText, width, TextAlign::Center});
    heading.setPosition(0, kHeadingTop);
    heading.hitTestable = false;
    // Everything below the heading starts here, whether a note or the first block.
    m_bottom = heading.y + heading.height() + kHeadingGap;
}

void CommentsSection::load(SeedPageContext page)
{
    const AppContext& app = page.app;
    std::string url = seedscript::fetchComments(app.settings.serviceBaseUrl, page.target());
    // Both callbacks hold a bare `this`, so the request is tied to the page's visit and does not
    // outlast it.
    getUntilAnswered(
        app.engine, page.visit, std::move(url), [this] { showUnreachable(); },
        [this](const HttpResponse& answer) {
            // The note sits exactly where the comments are about to go, so it has to leave before
            // show draws them.
            if (m_unreachable)
                remove(*m_unreachable);
            m_unreachable = nullptr;
            show(answer);
        });
}

void CommentsSection::showUnreachable()
{
    // The connection callback may come more than once while the request is retried; a second note
    // would lie on top of the first.
    if (m_unreachable)
        return;
    m_unreachable = &addNote(kNeedsConnection, m_bottom);
    // Said in the loading look's place: nothing spins while nothing can come.
    if (auto shown = onShown)
        shown();
}

void CommentsSection::show(const HttpResponse& answer)
{
    // There are three outcomes: no usable list gives the unreadable note, a readable but empty
    // list gives the invitation to comment, and anything else is drawn. With some entries
    // unreadable, the readable ones still appear.
    auto read = seedscript::parseComments(answer);
    // A list of which nothing could be read is no list either: saying so beats "Be the first".
    if (!read || (read->comments.empty() && read->unreadable > 0)) {
        std::cout << "comments: the answer could not be read\n";
        addNote(kUnreadable, m_bottom);
    } else {
        if (read->unreadable > 0)
            std::cout << "comments: " << read->unreadable << " unreadable comments left out\n";
        // m_shown is not reset here, so show expects to fill a section that has drawn no comments
        // yet.
        m_comments = std::move(read->comments);
        if (m_comments.empty())
            addNote(kEmpty, m_bottom);
        else
            drawNext();
    }
    // Runs on every outcome, so the page's loading look ends on failure too. After a lost
    // connection this is the second call, following the one in showUnreachable, so the receiver
    // must accept repeats.
    if (auto shown = onShown)
        shown();
}

// Returns the note so that a caller can remove it later, as load does with the connection note.
Group& CommentsSection::addNote(const char* text, float top)
{
    auto& note = add<Group>();
    note.setPosition(0, top);
    auto& line = note.add<Text>(m_engine.fonts(), text,
                                TextStyle{{kSystemFontBold, 14}, look::kText, m_width - 20, TextAlign::Center});
    line.setPosition(10, 0);
    line.hitTestable = false;
    // The empty space under the note belongs to the section, so the page ends below it.
    note.add<Rect>(m_width, line.height() + kNoteGap, Color{0, 0, 0, 0}).hitTestable = false;
    return note;
}

void CommentsSection::drawNext()
{
    // With 100 comments, successive calls stop at 45, 90 and 100. Block numbers run on across
    // batches, so the striped background keeps alternating: the second batch begins with number
    // 46.
    int end = std::min(static_cast<int>(m_comments.size()), m_shown + kBlockSize);
    for (; m_shown < end; ++m_shown) {
        auto& block =
            add<CommentBlock>(m_engine, m_comments[static_cast<std::size_t>(m_shown)], m_shown + 1, m_width, m_replies);
        block.setPosition(0, m_bottom);
        block.onReply = [this](const std::string& nickname) {
            if (auto reply = onReply)
                reply(nickname);
        };
        m_bottom += block.height();
    }
    // Exactly 45 comments get no row, because nothing remains after the first batch.
    if (m_shown < static_cast<int>(m_comments.size()))
        addLoadMore();
}

// The transparent rectangle is the touch target for the full width of the row. The highlight and
// the label lie over it and are not hit-testable, so touches reach the rectangle.
void CommentsSection::addLoadMore()
{
    m_loadMore = &add<Group>();
    m_loadMore->setPosition(0, m_bottom);
    auto& area = m_loadMore->add<Rect>(m_width, kLoadMoreHeight, Color{0, 0, 0, 0});
    auto& light =
        m_loadMore->add<Image>(m_engine.images(), ImageSource{"ui/rowHighlight.png"}, Size{m_width, kLoadMoreHeight});
    light.visible = false;
    light.hitTestable = false;
    auto& label = m_loadMore->add<Text>(m_engine.fonts(), kLoadMore,
                                        TextStyle{{kSystemFontBold, 14}, look::kText, m_width, TextAlign::Center});
    label.setPosition(0, (kLoadMoreHeight - label.height()) / 2);
    label.hitTestable = false;
    makePressable(area, m_engine.input(),
                  {.onPress = [&light] { light.visible = true; },
                   .onHover = [&light](bool) { light.visible = false; },
                   .onRelease = [&light] { light.visible = false; },
                   .onTap = [this] { fetchMore(); }});
}

void CommentsSection::fetchMore()
{
    // Not from inside the row's own touch.
    m_engine.destroyLater(take(*m_loadMore));
    // Centred on the middle of the row it replaces, less 10 points: m_bottom + 15 for a row 50
    // high.
    auto& fetching =
        add<WaitingLook>(m_engine, kFetching, Point{m_width / 2, m_bottom + kLoadMoreHeight / 2 - 10}, m_width - 20);
    m_loadMore = nullptr;
    // Bound to the look it removes, which lives no longer than the section.
    m_engine.timers().after(fetching, kFetchingMs, [this, &fetching] {
        remove(fetching);
        drawNext();
    });
}

} // namespace wk
