/*
 * Fetches the service's news and lays it out as a table: a banner row, then a card for each item.
 * The constructor puts up a waiting look and sends the request; the answer either turns that look
 * into an offer to retry or goes to showNews, which swaps it for the table. Card heights are
 * measured ahead of drawing, first enough to fill the view, then in batches from a frame timer.
 * The table knows only rows already measured, so m_cardHeights covers a leading run of m_items and
 * row n shows item n - 1.
 */
#include "screens/news.hpp"

#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/widgets/ActivityIndicator.hpp"
#include "platform/widgets/TableView.hpp"
#include "scenes/ScreenGroup.hpp"
#include "scenes/stagehand.hpp"
#include "screens/parts/NewsCard.hpp"
#include "screens/parts/ScreenModule.hpp"
#include "screens/parts/TitleBar.hpp"
#include "screens/parts/WaitingLook.hpp"
#include "service/ScriptAnswers.hpp"
#include "service/ScriptRequests.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <vector>

namespace wk {

namespace {

// Bigger answers are no news answer; ten thousand long items fit well within it.
constexpr std::size_t kMaxAnswerBytes = 16 * 1024 * 1024;
// Cards are measured a batch a frame after the first screenful, so a long list shows at once and the
// screen keeps answering while the rest is laid out.
constexpr std::size_t kCardsPerFrame = 200;
constexpr const char* kNotFetched = "The news could not be fetched.";

class NewsScreen : public ScreenGroup {
public:
    explicit NewsScreen(AppContext& context);

private:
    void buildLoadingLook();
    void request();
    void answered(const HttpResponse& response);
    void showNews(std::vector<seedscript::NewsItem> items);
    std::vector<float> measureCards(std::size_t count);
    void measureMore();
    void renderRow(std::size_t index, Group& row);

    AppContext& m_context;
    Engine& m_engine;
    const float m_width;
    TimerId m_measuring = 0;
    // True from sending until the answer arrives; request does nothing meanwhile.
    bool m_waiting = false;
    WaitingLook* m_loading = nullptr;
    std::vector<seedscript::NewsItem> m_items;
    std::vector<float> m_cardHeights;
    TableView* m_list = nullptr;
};

NewsScreen::NewsScreen(AppContext& context)
    : m_context(context)
    , m_engine(context.engine)
    , m_width(context.engine.display().contentWidth)
{
    context.state.scene = kNewsScene;
    buildLoadingLook();
    auto& bar = add<TitleBar>(m_engine, "News", TitleButton::Back);
    bar.onBack = [this] { m_context.stagehand.changeScene(kMoreScene, SceneEffect::MoveFromLeft); };
    // The screen stays on show during the change away, but stops waiting and measuring as it begins.
    visit().bind([this] {
        if (m_loading)
            m_loading->stopHint();
    });
    // Has to follow buildLoadingLook, because answered uses m_loading without a check.
    request();
}

void NewsScreen::buildLoadingLook()
{
    WaitingStyle style{.textFont = {kSystemFont, 12},
                       .textColor = Color::rgb(0xFFFFFF),
                       .textAlpha = 0.8f,
                       .hintFont = {"Helvetica Neue Italic", 10},
                       .hintColor = look::kText};
    // The indicator's top edge sits 120 below the title bar; half its size is added because the
    // look is placed by its centre.
    Point centre{m_width / 2, TitleBar::kBottom + 120 + ActivityIndicator::kNaturalSize / 2};
    m_loading =
        &add<WaitingLook>(m_engine, "Fetching news..", centre, m_width - 20, ConnectionHint::AfterTenSeconds, style);
}

void NewsScreen::request()
{
    if (m_waiting)
        return;
    m_waiting = true;
    HttpRequest get{HttpRequest::Method::Get, seedscript::getNews(m_context.settings.serviceBaseUrl), {}};
    m_engine.transport().send(visit(), std::move(get), [this](const HttpResponse& response) { answered(response); });
}

void NewsScreen::answered(const HttpResponse& response)
{
    // Cleared before the outcome is looked at, otherwise a retry would stop at the guard in
    // request.
    m_waiting = false;
    std::optional<std::vector<seedscript::NewsItem>> items;
    // An oversized body is not parsed; it leaves items unset and so ends in the same retry offer
    // as a failed parse.
    if (response.body.size() <= kMaxAnswerBytes)
        items = seedscript::parseNews(response);
    if (!items) {
        // Said as soon as it is known, with a way to ask again.
        m_loading->offerRetry([this] { request(); }, kNotFetched);
        return;
    }
    showNews(std::move(*items));
}

void NewsScreen::showNews(std::vector<seedscript::NewsItem> items)
{
    remove(*m_loading);
    // The visit handler tests this pointer, so it must not go on pointing at the removed look.
    m_loading = nullptr;
    m_items = std::move(items);

    float top = TitleBar::kBottom;
    float height = m_engine.display().contentHeight - top;
    // The first cards are measured now, enough to fill the view twice over; the rest follow frame by frame.
    float filled = NewsBanner::kHeight;
    // With a view 400 high, a banner of 60 and rows of 100, the sum passes 800 after eight cards.
    // front() is valid because the loop runs only while an item is still unmeasured.
    while (m_cardHeights.size() < m_items.size() && filled < 2 * height) {
        m_cardHeights.push_back(measureCards(1).front());
        filled += m_cardHeights.back() + NewsCard::kRowExtra;
    }

    TableSource source{
        .rowCount = [this] { return 1 + m_cardHeights.size(); },
        .rowHeight =
            [this](std::size_t index) {
                return index == 0 ? NewsBanner::kHeight : m_cardHeights[index - 1] + NewsCard::kRowExtra;
            },
        .renderRow = [this](std::size_t index, Group& row) { renderRow(index, row); },
    };
    m_list = &add<TableView>(m_engine,
                             TableOptions{.frame = {0, top, m_width, height}, .topPadding = 10, .bottomPadding = 30},
                             std::move(source));
    // Below the title bar, which is on the screen already.
    toBack(*m_list);
    // An empty or short list is fully measured by now and needs no timer.
    if (m_cardHeights.size() < m_items.size())
        m_measuring = m_engine.timers().every(visit(), Engine::kFrameMs, Timers::kEndless, [this] { measureMore(); });
}

std::vector<float> NewsScreen::measureCards(std::size_t count)
{
    std::vector<float> heights;
    std::size_t from = m_cardHeights.size();
    // Resumes after the last stored height but stores nothing itself: the caller must append the
    // result before calling again, or the same cards are measured twice.
    for (std::size_t i = from; i < m_items.size() && heights.size() < count; ++i)
        heights.push_back(NewsCard::cardHeight(NewsCard::textHeight(m_engine.fonts(), m_items[i].news)));
    return heights;
}

void NewsScreen::measureMore()
{
    auto heights = measureCards(kCardsPerFrame);
    // Stored before the table is told, since its callbacks count and size the rows from
    // m_cardHeights. With 450 items and 8 measured at first, batches of 200, 200 and 42 follow,
    // and the third cancels the timer.
    m_cardHeights.insert(m_cardHeights.end(), heights.begin(), heights.end());
    m_list->appendRows(heights);
    if (m_cardHeights.size() >= m_items.size())
        m_engine.timers().cancel(m_measuring);
}

void NewsScreen::renderRow(std::size_t index, Group& row)
{
    if (index == 0) {
        row.add<NewsBanner>(m_engine, m_width);
        return;
    }
    row.add<NewsCard>(m_engine, m_items[index - 1], index == 1 ? Newest::Yes : Newest::No, m_cardHeights[index - 1],
                      m_width);
}

} // namespace

void registerNews(SceneRegistry& scenes, AppContext& context)
{
    registerScreen<NewsScreen>(scenes, kNewsScene, context);
}

} // namespace wk
