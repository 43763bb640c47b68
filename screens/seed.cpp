#include "screens/seed.hpp"

#include "data/SeenList.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/System.hpp"
#include "platform/widgets/ScrollView.hpp"
#include "scenes/SceneRegistry.hpp"
#include "scenes/ScreenGroup.hpp"
#include "scenes/stagehand.hpp"
#include "screens/parts/ScreenModule.hpp"
#include "screens/parts/WaitingLook.hpp"
#include "screens/seed/CommentsSection.hpp"
#include "screens/seed/ComposeBar.hpp"
#include "screens/seed/DismissLayer.hpp"
#include "screens/seed/FavouriteButton.hpp"
#include "screens/seed/ScreenshotFetch.hpp"
#include "screens/seed/SeedBody.hpp"
#include "screens/seed/SeedBottomBar.hpp"
#include "screens/seed/SeedPageContext.hpp"
#include "screens/seed/SeedToolbar.hpp"
#include "screens/seed/ShareMenu.hpp"
#include "screens/seed/ShownSeed.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <string>
#include <vector>

namespace wk {

namespace {

constexpr float kBodyTop = SeedToolbar::kTop + SeedToolbar::kHeight;
constexpr float kBounceDistance = 10;
constexpr double kBounceOutMs = 250;
constexpr double kBounceBackMs = 110;
constexpr const char* kFetchingImages = "Fetching images..";

// Which way the page goes: towards the next seed (its content moves left) or back.
enum class Side { Next, Previous };

class SeedScreen : public ScreenGroup {
public:
    explicit SeedScreen(AppContext& context);

private:
    void enter();
    std::vector<std::string> screenshotNames() const;
    void startScreenshots(const std::vector<std::string>& names);
    void arrived(const std::vector<std::string>& names);
    void buildBody(const std::vector<std::string>& names);
    void addComments();
    void step(Side side);
    void back();
    void bounce(Side side);
    void copySeed();

    AppContext& m_context;
    AppState& m_state;
    ShownSeed m_seed;
    SeedPageContext m_page{m_context, m_seed, visit()};
    bool m_keptOnly = false;
    int m_expectedArrivals = 1;
    int m_arrivals = 0;
    Group* m_bodyLayer = nullptr;
    WaitingLook* m_loading = nullptr;
    ScrollView* m_scroll = nullptr;
    SeedBody* m_body = nullptr;
    ComposeBar* m_compose = nullptr;
};

SeedScreen::SeedScreen(AppContext& context)
    : m_context(context)
    , m_state(context.state)
{
    Engine& engine = context.engine;
    float width = engine.display().contentWidth;
    enter();
    std::vector<std::string> names = screenshotNames();
    if (m_keptOnly)
        m_state.images = static_cast<int>(names.size());

    m_bodyLayer = &add<Group>();
    float middle = (kBodyTop + engine.display().contentHeight - SeedBottomBar::kHeight) / 2;
    m_loading = &add<WaitingLook>(engine, kFetchingImages, Point{width / 2, middle - 20}, width - 20,
                                  ConnectionHint::AfterTenSeconds);
    // A page being left no longer waits, so it no longer hints at the connection either.
    visit().bind([this] {
        if (m_loading)
            m_loading->stopHint();
    });

    auto& toolbar = add<SeedToolbar>(engine, m_seed.row ? m_seed.row->seed : m_seed.knownTitle);
    toolbar.onBack = [this] { back(); };
    if (m_seed.row && m_seed.origin == SeedOrigin::Catalogue)
        toolbar.favouriteSlot().add<FavouriteButton>(m_page);

    // Under the bottom bar, so the compose bar that rises from behind it stays above the layer.
    auto& dismiss = add<DismissLayer>(engine);
    auto& bottomBar = add<SeedBottomBar>(engine);
    bottomBar.onNext = [this] { step(Side::Next); };
    bottomBar.onPrevious = [this] { step(Side::Previous); };
    m_compose = &bottomBar.commentBarSlot().add<ComposeBar>(m_page, *this, dismiss);
    auto& share = add<ShareMenu>(m_page);
    bottomBar.onShare = [&share] { share.present(); };
    // Last: with every screenshot on disk the body is built at once, and it plugs into the bars above.
    startScreenshots(names);
}

void SeedScreen::enter()
{
    m_state.organizeImages = false;
    if (m_state.scene != kSeedScene)
        m_state.prevScene = m_state.scene;
    m_state.scene = kSeedScene;
    m_seed = chooseShownSeed(m_state, m_context.folders.documents);
    m_state.imgKind = m_seed.origin == SeedOrigin::UserUpload ? "U-" : "";
    m_state.images = m_seed.pictures();
    // Pictures are off only for want of the service's answer: a favourite shows what it keeps, and the page
    // fetches nothing.
    m_keptOnly = m_state.stat && !m_state.statAnswered && m_state.prevScene == kFavouritesScene &&
        m_seed.origin == SeedOrigin::Catalogue;
    // A seed the catalogue no longer holds has nothing to be marked under.
    if (m_seed.row)
        markSeen(m_context.folders.documents, m_seed.platform, m_seed.seenKey());
}

std::vector<std::string> SeedScreen::screenshotNames() const
{
    std::vector<std::string> names;
    if (!m_seed.row || (m_state.stat && !m_keptOnly))
        return names;
    ScreenshotSource source = m_seed.screenshotSource();
    for (int n = 1; n <= m_seed.pictures(); ++n) {
        if (m_keptOnly && !isKeptScreenshot(m_context.folders.documents, source, n))
            continue;
        names.push_back(m_seed.row->filename + std::to_string(n));
    }
    return names;
}

void SeedScreen::startScreenshots(const std::vector<std::string>& names)
{
    // Without screenshots to wait for, one arrival builds the body at once.
    if (names.empty() || m_keptOnly) {
        arrived(names);
        return;
    }
    m_expectedArrivals = static_cast<int>(names.size());
    fetchScreenshots(m_context.engine.transport(), visit(), m_context.settings.filesBaseUrl,
                     m_context.folders.documents, m_seed.screenshotSource(), m_expectedArrivals,
                     [this, names] { arrived(names); });
}

void SeedScreen::arrived(const std::vector<std::string>& names)
{
    // The count reaches its end once, so the body is built exactly once.
    if (++m_arrivals == m_expectedArrivals)
        buildBody(names);
}

void SeedScreen::buildBody(const std::vector<std::string>& names)
{
    Engine& engine = m_context.engine;
    float width = engine.display().contentWidth;
    float height = engine.display().contentHeight - kBodyTop - SeedBottomBar::kHeight;
    m_scroll = &m_bodyLayer->add<ScrollView>(engine, Box{0, kBodyTop, width, height}, Color::rgb(0x0E131A, 200));
    m_scroll->bottomPadding = 10;
    m_body = &m_scroll->content().add<SeedBody>(m_page, *m_scroll, names);
    m_body->onCopySeed = [this] { copySeed(); };
    m_body->onComment = [this] { m_compose->open(); };
    m_compose->setScrollView(*m_scroll);
    addComments();
    remove(*m_loading);
    m_loading = nullptr;
}

void SeedScreen::addComments()
{
    // A seed that is gone has no comments; a seed that takes none gets no reply buttons either.
    if (!m_seed.row)
        return;
    float width = m_context.engine.display().contentWidth;
    ReplyButton replies = m_seed.isCurrentVersion ? ReplyButton::Shown : ReplyButton::Hidden;
    auto& comments = m_body->commentsSection().add<CommentsSection>(m_context.engine, width, replies);
    comments.setPosition(0, SeedBody::kCommentsTop);
    comments.onShown = [this] { m_body->endCommentsLoading(); };
    comments.onReply = [this](const std::string& nickname) { m_compose->reply(nickname); };
    comments.load(m_page);
}

void SeedScreen::step(Side side)
{
    int last = static_cast<int>(m_state.pageTable.size());
    int which = m_state.which + (side == Side::Next ? 1 : -1);
    if (which > last || which < 1) {
        m_state.which = side == Side::Next ? std::max(last, 1) : 1;
        bounce(side);
        return;
    }
    m_state.which = which;
    m_context.stagehand.changeScene(kSeedScene,
                                    side == Side::Next ? SceneEffect::MoveFromRight : SceneEffect::MoveFromLeft);
}

void SeedScreen::back() { m_context.stagehand.changeScene(m_state.prevScene, SceneEffect::MoveFromLeft); }

void SeedScreen::bounce(Side side)
{
    // Before the body exists there is nothing on the page to bounce.
    if (!m_scroll)
        return;
    Group& content = m_scroll->content();
    Animator& animator = m_context.engine.animator();
    animator.cancelAll(content);
    content.x = 0;
    TransitionSpec out;
    out.x = side == Side::Next ? -kBounceDistance : kBounceDistance;
    out.durationMs = kBounceOutMs;
    out.onComplete = [&animator, &content] {
        TransitionSpec home;
        home.x = 0.0f;
        home.durationMs = kBounceBackMs;
        home.easing = Easing::InOutQuad;
        animator.start(content, home);
    };
    animator.start(content, out);
}

void SeedScreen::copySeed() { m_context.system.copyToClipboard(m_seed.row->seed); }

} // namespace

void registerSeed(SceneRegistry& scenes, AppContext& context)
{
    registerScreen<SeedScreen>(scenes, kSeedScene, context);
}

} // namespace wk
