#include "screens/userUploads.hpp"

#include "data/SeenList.hpp"
#include "data/SortOrder.hpp"
#include "platform/display/Rect.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/native/OverlayItem.hpp"
#include "platform/native/TextField.hpp"
#include "platform/net/Transport.hpp"
#include "platform/widgets/TableView.hpp"
#include "scenes/SceneRegistry.hpp"
#include "scenes/stagehand.hpp"
#include "screens/parts/ListExits.hpp"
#include "screens/parts/ListFooterRow.hpp"
#include "screens/parts/ListNavigation.hpp"
#include "screens/parts/ListToolbar.hpp"
#include "screens/parts/NativeSlide.hpp"
#include "screens/parts/PlatformTabs.hpp"
#include "screens/parts/SeedListRow.hpp"
#include "screens/parts/SortBar.hpp"
#include "service/ScriptAnswers.hpp"
#include "service/ScriptRequests.hpp"
#include "service/UserUploadsQuery.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wk {

namespace {

constexpr float kFieldStripTop = ListToolbar::kTop + ListToolbar::kHeight;
constexpr float kFieldStripHeight = 36;
constexpr float kListTop = kFieldStripTop + kFieldStripHeight;
constexpr double kFirstRequestDelayMs = 200;
constexpr std::int64_t kFirstPageSize = 50;
constexpr std::int64_t kMorePageSize = 25;
// The most uploads the service hands out in one answer. A list built again after a seed page asks for every
// row it showed, which may be more: that page then comes in several answers.
constexpr std::int64_t kMostPerRequest = 200;
const std::vector<SortKey> kSortEntries{SortKey::New, SortKey::Rating};

// What follows the upload rows.
enum class Footer { Fetching, FetchingMore, Failed, LoadMore, Empty, None };

const char* footerText(Footer footer)
{
    switch (footer) {
    case Footer::Fetching: return "Fetching seeds";
    case Footer::FetchingMore: return "Fetching more";
    case Footer::Failed: return "Could not load the uploads \u2014 tap to try again";
    case Footer::LoadMore: return "Load more";
    case Footer::Empty: return "No seeds available yet";
    case Footer::None: break;
    }
    return "";
}

// Which uploads list was built last. An answer is for the list on show only while its screen is the newest
// one: a sort or tab change builds the next list before the scene manager removes this one.
struct ListTurn {
    std::uint64_t newest = 0;
};

class UserUploadsScreen : public Group {
public:
    UserUploadsScreen(AppContext& context, ListTurn& turn);

private:
    std::size_t footerIndex() const { return 1 + m_rows.size(); }
    std::size_t rowCount() const { return footerIndex() + (m_footer == Footer::None ? 0 : 1); }
    void renderRow(std::size_t index, Group& row);
    void setFooter(Footer footer);
    void request();
    void answered(const HttpResponse& response, std::int64_t asked);
    void rowTouched(const RowEvent& event);
    void openUpload(std::size_t position);
    void loadMore();
    void buildSearchField();
    void searchChanged();

    AppContext& m_context;
    AppState& m_state;
    ListTurn& m_turn;
    const std::uint64_t m_myTurn;
    const std::string m_platform;
    const float m_width;
    std::vector<std::string> m_latest;
    std::string m_fragment;
    Group* m_native = nullptr;
    TextField* m_search = nullptr;
    // Grows with every change of the typed search, so that answers for an older text are dropped.
    std::uint64_t m_searchTurn = 0;
    std::int64_t m_offset;
    std::int64_t m_pageSize;
    // Uploads of the current page received so far.
    std::int64_t m_pageReceived = 0;
    std::int64_t m_total = 0;
    bool m_answered = false;
    std::string m_seenList;
    std::vector<SeedListEntry> m_rows;
    Footer m_footer = Footer::Fetching;
    TableView* m_list = nullptr;
};

UserUploadsScreen::UserUploadsScreen(AppContext& context, ListTurn& turn)
    : m_context(context)
    , m_state(context.state)
    , m_turn(turn)
    , m_myTurn(++turn.newest)
    , m_platform(context.state.platform)
    , m_width(context.engine.display().contentWidth)
    , m_offset(context.state.startp)
    , m_pageSize(context.state.popp == 0 ? kFirstPageSize : context.state.popp)
{
    Engine& engine = context.engine;
    if (m_state.popp == 0)
        m_state.popp = static_cast<int>(kFirstPageSize);
    m_state.organizeImages = false;
    m_state.prevScene = m_state.scene;
    m_state.scene = kUserUploadsScene;
    m_state.pageTable.clear();

    if (auto versions = m_state.versions.find(m_platform); versions != m_state.versions.end())
        m_latest = versions->second.latest;
    m_seenList = readSeenList(context.folders.documents, m_platform);

    TableSource source{
        .rowCount = [this] { return rowCount(); },
        .rowHeight =
            [this](std::size_t index) {
                return index == 0           ? SortBar::kHeight
                    : index < footerIndex() ? SeedListRow::kHeight
                                            : ListFooterRow::kHeight;
            },
        .renderRow = [this](std::size_t index, Group& row) { renderRow(index, row); },
    };
    float height = engine.display().contentHeight - kListTop - TabBar::kHeight;
    m_list = &add<TableView>(engine,
                             TableOptions{.frame = {0, kListTop, m_width, height},
                                          .pinFirstRow = PinFirstRow::Yes,
                                          .background = look::kListGround},
                             std::move(source));
    m_list->onRowTouch = [this](const RowEvent& event) { rowTouched(event); };

    leadListToolbar(add<ListToolbar>(engine, ListSide::UserUploads), m_state, m_context.stagehand, kFeaturedScene);

    leadPlatformTabs(add<PlatformTabs>(engine, m_platform), m_state, m_context.stagehand, kUserUploadsScene);

    m_list->scrollTo(valueOr(m_state.listPos, m_platform, 0.0f), Animate::No);
    buildSearchField();
    if (m_state.prevScene == kSeedScene && !m_state.uploadsSearchText.empty())
        m_search->setText(m_state.uploadsSearchText);
    else
        m_state.uploadsSearchText.clear();

    // Without a current version the fragment would have no version to match, and the service takes no
    // such fragment: nothing can match, so nothing is asked.
    if (m_latest.empty()) {
        m_answered = true;
        setFooter(Footer::Empty);
        return;
    }
    engine.timers().after(*this, kFirstRequestDelayMs, [this] {
        m_fragment = userUploadsQuery({m_state.selectedCategories.begin(), m_state.selectedCategories.end()}, m_latest,
                                      m_state.order);
        request();
    });
}

void UserUploadsScreen::renderRow(std::size_t index, Group& row)
{
    if (index == 0) {
        auto current = sortOrderForEntry(valueOr(m_state.cat, m_platform, std::string())).key;
        auto& bar = row.add<SortBar>(m_context.engine, kSortEntries, current, m_width);
        bar.onSort = [this](SortKey key) {
            exitToSort(m_state, key);
            m_context.stagehand.changeScene(kUserUploadsScene);
        };
    } else if (index < footerIndex()) {
        row.add<SeedListRow>(m_context.engine, m_rows[index - 1], m_width);
    } else {
        bool busy = m_footer == Footer::Fetching || m_footer == Footer::FetchingMore;
        row.add<ListFooterRow>(m_context.engine, footerText(m_footer), m_width, busy ? Busy::Yes : Busy::No);
    }
}

void UserUploadsScreen::setFooter(Footer footer)
{
    // A footer swapped for another stays where it was on screen, even at the end of the list where taking
    // the old one away pulls the scroll position up.
    float offset = m_list->getContentOffset();
    if (m_footer != Footer::None)
        m_list->deleteRow(footerIndex());
    m_footer = footer;
    if (m_footer != Footer::None) {
        m_list->insertRow(footerIndex(), ListFooterRow::kHeight);
        m_list->scrollTo(offset, Animate::No);
    }
}

void UserUploadsScreen::buildSearchField()
{
    Engine& engine = m_context.engine;
    auto& strip = add<Rect>(m_width, kFieldStripHeight, Color::rgb(0x141B24));
    strip.setPosition(0, kFieldStripTop);
    strip.onTouch = [](const TouchEvent&) { return true; };
    // A native control over the screen, in the overlay; it goes with the screen's group.
    m_native = &addToOverlay<Group>(engine, *this);
    m_search = &m_native->add<TextField>(engine,
                                         EditableOptions{.frame = {8, kFieldStripTop + 4, m_width - 16, 28},
                                                         .text = "Search seeds",
                                                         .initial = InitialText::Placeholder});
    m_search->onEdit = [this](const EditEvent& event) {
        if (event.phase == EditPhase::Editing)
            searchChanged();
        else if (event.phase == EditPhase::Submitted)
            m_search->dropFocus();
    };
}

// Another text asks for another list, from its first page.
void UserUploadsScreen::searchChanged()
{
    ++m_searchTurn;
    m_rows.clear();
    m_state.pageTable.clear();
    m_offset = 0;
    m_pageSize = kFirstPageSize;
    m_pageReceived = 0;
    m_total = 0;
    m_state.startp = 0;
    m_state.popp = static_cast<int>(kFirstPageSize);
    m_footer = Footer::Fetching;
    m_list->reloadData();
    m_list->scrollTo(0, Animate::No);
    if (!m_fragment.empty())
        request();
}

void UserUploadsScreen::request()
{
    std::int64_t pop = std::min(m_pageSize - m_pageReceived, kMostPerRequest);
    const std::string& typed = m_search->text();
    std::int64_t start = m_offset + m_pageReceived;
    auto url = typed.empty()
        ? seedscript::getUserUploads(m_context.settings.serviceBaseUrl, m_platform, m_fragment, start, pop)
        : seedscript::searchUploads(m_context.settings.serviceBaseUrl, m_platform, typed, start, pop);
    m_context.engine.transport().send(*this, HttpRequest{HttpRequest::Method::Get, std::move(url), {}},
                                      [this, pop, turn = m_searchTurn](const HttpResponse& response) {
                                          if (turn == m_searchTurn)
                                              answered(response, pop);
                                      });
}

void UserUploadsScreen::answered(const HttpResponse& response, std::int64_t asked)
{
    // Once the user has left, or another list of uploads has been built, the answer is for nobody.
    if (m_turn.newest != m_myTurn || m_state.scene != kUserUploadsScene || m_state.platform != m_platform)
        return;
    auto page = seedscript::parseUserUploads(response, static_cast<std::size_t>(asked));
    if (!page) {
        setFooter(Footer::Failed);
        return;
    }
    // The rows go in above the waiting footer, where it stood, and the footer moves down; taking it away
    // first would pull the rows above it under the finger that tapped "Load more".
    for (const UploadRecord& record : page->records) {
        Seen seen = isSeen(m_seenList, seenKey(record.id, SeedOrigin::UserUpload)) ? Seen::Yes : Seen::No;
        m_rows.push_back(SeedListEntry{
            .seed = record.seed, .header = record.header, .stars = record.stars, .votes = record.votes, .seen = seen});
        m_state.pageTable.emplace_back(std::make_shared<const UploadRecord>(record));
        m_list->insertRow(footerIndex() - 1, SeedListRow::kHeight);
    }
    // Counted by the answer's elements, not by the rows they gave: a record left out still took its place
    // in the service's list, and asking for it again would bring the next one twice.
    auto received = static_cast<std::int64_t>(page->elementsRead);
    m_pageReceived += received;
    std::int64_t reached = m_offset + m_pageReceived;
    // A total that can't be read is taken as what has arrived, so no "Load more" asks for pages that may
    // not exist; one smaller than the uploads reached offers no more either.
    m_total = page->total.value_or(reached);
    if (received > 0 && m_pageReceived < m_pageSize && reached < m_total) {
        setFooter(Footer::FetchingMore);
        request();
        return;
    }
    if (reached < m_total)
        setFooter(Footer::LoadMore);
    else if (m_total == 0)
        setFooter(Footer::Empty);
    else
        setFooter(Footer::None);
    // The saved position was applied to an empty list; now the rows are there to scroll to.
    if (!m_answered)
        m_list->scrollTo(valueOr(m_state.listPos, m_platform, 0.0f), Animate::No);
    m_answered = true;
}

void UserUploadsScreen::rowTouched(const RowEvent& event)
{
    bool isUpload = event.index >= 1 && event.index < footerIndex();
    bool isFooter = event.index == footerIndex() && (m_footer == Footer::LoadMore || m_footer == Footer::Failed);
    if (!isUpload && !isFooter)
        return;
    if (ListRow* row = ListRow::in(event.row))
        row->feedback(event.phase);
    if (event.phase != RowPhase::Tap && event.phase != RowPhase::Release)
        return;
    if (isUpload) {
        openUpload(event.index);
        return;
    }
    // The footer row is replaced by the one that waits; not from inside its own touch.
    m_context.engine.defer(*this, [this] {
        if (m_footer == Footer::LoadMore) {
            loadMore();
        } else if (m_footer == Footer::Failed) {
            setFooter(m_answered ? Footer::FetchingMore : Footer::Fetching);
            request();
        }
    });
}

void UserUploadsScreen::openUpload(std::size_t position)
{
    m_state.uploadsSearchText = m_search->text();
    m_search->dropFocus();
    slideOffWithScene(m_context.engine, *m_native, -m_width);
    // Coming back asks for as many uploads as were reached, so the same rows return.
    auto reached = static_cast<int>(m_offset + m_pageReceived);
    exitToSeed(m_state, static_cast<int>(position), reached >= kFirstPageSize ? reached : 0,
               m_list->getContentOffset());
    m_context.stagehand.changeScene(kSeedScene, SceneEffect::MoveFromRight);
}

void UserUploadsScreen::loadMore()
{
    m_offset += m_pageSize;
    m_pageSize = kMorePageSize;
    m_pageReceived = 0;
    m_state.startp = static_cast<int>(m_offset);
    m_state.popp = static_cast<int>(m_pageSize);
    setFooter(Footer::FetchingMore);
    request();
}

class UserUploadsModule : public SceneModule {
public:
    UserUploadsModule(AppContext& context, ListTurn& turn)
        : m_context(context)
        , m_turn(turn)
    {}

    std::unique_ptr<DisplayObject> newScreen(const SceneParams&) override
    {
        return std::make_unique<UserUploadsScreen>(m_context, m_turn);
    }

private:
    AppContext& m_context;
    ListTurn& m_turn;
};

} // namespace

void registerUserUploads(SceneRegistry& scenes, AppContext& context)
{
    // Shared by every module object the registry makes, for as long as the registration lives.
    auto turn = std::make_shared<ListTurn>();
    scenes.add(kUserUploadsScene, [&context, turn] { return std::make_unique<UserUploadsModule>(context, *turn); });
}

} // namespace wk
