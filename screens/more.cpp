/*
 * Shows the More menu, a table driven by the constant kRows. A touch goes from rowTouched to
 * runAction, which opens the entry's page if it has one and otherwise picks an action by the
 * entry's tag: an outside address or a mail. The list the user came from is remembered in AppState
 * as morePrevScene, so the way back survives visits to the menu's own pages, and done returns
 * there.
 */
#include "screens/more.hpp"

#include "data/LocalFiles.hpp"
#include "platform/core/TextFile.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/MailComposer.hpp"
#include "platform/native/OpenAddress.hpp"
#include "platform/native/System.hpp"
#include "platform/widgets/TableView.hpp"
#include "scenes/stagehand.hpp"
#include "screens/parts/MenuRow.hpp"
#include "screens/parts/ScreenModule.hpp"
#include "screens/parts/TitleBar.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <array>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace wk {

namespace {

constexpr float kSpacerHeight = 30;
// Where Done leads when no list has been remembered yet.
constexpr SceneName kFallbackList = kFeaturedScene;
constexpr const char* kNoMailMessage = "No mail account is set up on this device. Add one in Settings and try again.";

// Only Text rows react to touches. A Spacer draws a separator at its own height, while an Empty
// row draws nothing but takes the height of a normal menu row.
enum class RowKind { Text, Spacer, Empty };

struct MenuEntry {
    RowKind kind;
    // The row's tag, which also names its icon.
    std::string_view tag = {};
    std::string_view text = {};
    // The page the row opens, for a row that opens one.
    std::optional<SceneName> page = {};
};

// The array size must match the number of entries. One entry too few would still compile and leave
// a last row of kind Text with an empty tag, since Text is the enum's zero value. A new row
// without a page also needs a branch for its tag in runAction.
constexpr std::array<MenuEntry, 11> kRows{{
    {RowKind::Text, "news", "News", kNewsScene},
    {RowKind::Text, "about", "About", kAboutScene},
    {RowKind::Text, "info", "What is a seed?", kInfoScene},
    {RowKind::Spacer},
    {RowKind::Text, "twitter", "Follow us"},
    {RowKind::Text, "facebook", "Like us on facebook"},
    {RowKind::Text, "tellafriend", "Tell a friend"},
    {RowKind::Text, "ratethisapp", "Rate this app"},
    {RowKind::Spacer},
    {RowKind::Text, "contactUs", "Contact us"},
    {RowKind::Empty},
}};

std::string tellAFriendBody(const std::string& storePageUrl)
{
    return "Hey! I'm using the iPhone & iPad app <b>Worldkeys \u2014 For Stonebound</b> to get all the latest and "
           "coolest Stonebound seeds!<br>You should check it out!!<br><br>App store link: " +
        storePageUrl;
}

class MoreScreen : public Group {
public:
    explicit MoreScreen(AppContext& context);

private:
    void renderRow(std::size_t index, Group& row);
    void rowTouched(const RowEvent& event);
    void runAction(const MenuEntry& entry);
    void composeMail(MailMessage mail);
    void done();

    AppContext& m_context;
    AppState& m_state;
    const float m_width;
};

MoreScreen::MoreScreen(AppContext& context)
    : m_context(context)
    , m_state(context.state)
    , m_width(context.engine.display().contentWidth)
{
    // Coming back from a page this menu opened must keep the way back to the list.
    if (m_state.scene == kFeaturedScene || m_state.scene == kUserUploadsScene)
        m_state.morePrevScene = m_state.scene;
    // Set only after the check above, which needs to see the scene the user came from.
    m_state.scene = kMoreScene;

    Engine& engine = context.engine;
    TableSource source{
        .rowCount = [] { return kRows.size(); },
        .rowHeight =
            [](std::size_t index) { return kRows[index].kind == RowKind::Spacer ? kSpacerHeight : MenuRow::kHeight; },
        .renderRow = [this](std::size_t index, Group& row) { renderRow(index, row); },
    };
    float top = TitleBar::kBottom;
    auto& list = add<TableView>(engine, TableOptions{.frame = {0, top, m_width, engine.display().contentHeight - top}},
                                std::move(source));
    list.onRowTouch = [this](const RowEvent& event) { rowTouched(event); };

    auto& bar = add<TitleBar>(engine, "More", TitleButton::Done);
    bar.onBack = [this] { done(); };
}

void MoreScreen::renderRow(std::size_t index, Group& row)
{
    const MenuEntry& entry = kRows[index];
    switch (entry.kind) {
    case RowKind::Text: {
        std::optional<ImageSource> icon;
        // With stat set, the row gets no icon. Otherwise the tag gives the path, so "news" becomes
        // "more/news.png"; renaming a tag means renaming its picture too.
        if (!m_state.stat)
            icon = ImageSource{"more/" + std::string(entry.tag) + ".png"};
        row.add<MenuRow>(m_context.engine, std::string(entry.text), icon, m_width);
        break;
    }
    case RowKind::Spacer: addRowSeparator(row, m_width, kSpacerHeight); break;
    case RowKind::Empty: break;
    }
}

void MoreScreen::rowTouched(const RowEvent& event)
{
    // Spacer and Empty rows stop here, so they neither light up nor run anything.
    if (event.index >= kRows.size() || kRows[event.index].kind != RowKind::Text)
        return;
    // Passed on for every phase, not just the final one, so that the row can follow the touch from
    // start to end.
    if (ListRow* row = ListRow::in(event.row))
        row->feedback(event.phase);
    if (event.phase == RowPhase::Tap || event.phase == RowPhase::Release)
        runAction(kRows[event.index]);
}

void MoreScreen::runAction(const MenuEntry& entry)
{
    const AppSettings& settings = m_context.settings;
    std::string_view tag = entry.tag;
    // The page is tested first, so a tag is compared only for rows without one. A tag that matches
    // no branch does nothing.
    if (entry.page) {
        m_context.stagehand.changeScene(*entry.page, SceneEffect::MoveFromRight);
    } else if (tag == "twitter") {
        openAddress(m_context.system, m_context.alerts, *this, settings.makerSocialUrl);
    } else if (tag == "facebook") {
        openAddress(m_context.system, m_context.alerts, *this, settings.socialPageUrl);
    } else if (tag == "tellafriend") {
        composeMail(MailMessage{{""}, "Check this app out!!", tellAFriendBody(settings.storePageUrl), {}});
    } else if (tag == "ratethisapp") {
        openAddress(m_context.system, m_context.alerts, *this, settings.storeReviewUrl);
        // The rating prompt reads this as "rated": it never asks again.
        if (!replaceTextFile(m_context.folders.documents / kHasRatedFile, "true"))
            std::cout << "could not write " << kHasRatedFile << "\n";
    } else if (tag == "contactUs") {
        composeMail(MailMessage{{settings.supportEmail}, "Contact", "", {}});
    }
}

void MoreScreen::composeMail(MailMessage mail)
{
    // Without a mail account the composer cannot open; the user is told rather than left wondering.
    if (!m_context.mail.isAvailable()) {
        m_context.alerts.show(*this, "", kNoMailMessage, {"Ok"});
        return;
    }
    // The message was taken by value, so it can be moved on to the composer without another copy.
    m_context.mail.compose(*this, std::move(mail));
}

void MoreScreen::done()
{
    // The featured list builds its query from these two paging values, so clearing them makes it
    // start its paging afresh. The saved scroll offsets are not touched here.
    m_state.startp = 0;
    m_state.popp = 0;
    // morePrevScene is still empty if the menu has never been entered from one of the two lists.
    m_context.stagehand.changeScene(m_state.morePrevScene.value_or(kFallbackList), SceneEffect::ToBottom);
}

} // namespace

void registerMore(SceneRegistry& scenes, AppContext& context)
{
    registerScreen<MoreScreen>(scenes, kMoreScene, context);
}

} // namespace wk
