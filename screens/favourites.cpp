#include "screens/favourites.hpp"

#include "data/FavouritesFile.hpp"
#include "data/Platform.hpp"
#include "platform/core/AsciiCase.hpp"
#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/net/Transport.hpp"
#include "platform/widgets/Button.hpp"
#include "platform/widgets/TableView.hpp"
#include "scenes/SceneRegistry.hpp"
#include "scenes/stagehand.hpp"
#include "screens/parts/DatabaseRefresh.hpp"
#include "screens/parts/ListFooterRow.hpp"
#include "screens/parts/ListRow.hpp"
#include "screens/parts/OneLineLabel.hpp"
#include "screens/parts/ScreenModule.hpp"
#include "screens/parts/ShortHeader.hpp"
#include "screens/parts/TitleBar.hpp"
#include "service/ScriptRequests.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <charconv>
#include <functional>
#include <string>
#include <vector>

namespace wk {

namespace {

constexpr float kListTop = TitleBar::kTop + TitleBar::kHeight;
constexpr float kRowHeight = 50;
constexpr float kIconSize = 30;
constexpr float kTextLeft = 8 + kIconSize + 10;
constexpr float kHeaderAlpha = 0.55f;
// A favourite of a platform the app doesn't know is shown dim: it can be removed, not opened.
constexpr float kUnknownAlpha = 0.45f;
constexpr float kDeleteHeight = 30;
constexpr double kToggleDeleteMs = 200;
constexpr double kSlideMs = 500;
const char* const kRemoveQuestion = "Are you sure you want to remove this seed from your favorites?";

std::string platformPicture(const std::string& platform, bool highlighted)
{
    if (!isPlatformKey(platform))
        return "platforms/unknown.png";
    return "platforms/" + asciiLower(platform) + (highlighted ? "Highlighted" : "") + ".png";
}

// The id as the seed page looks it up; a line whose id is not a number names no seed (0).
std::int64_t idNumber(const std::string& id)
{
    std::int64_t number = 0;
    auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
    return error == std::errc() && end == id.data() + id.size() ? number : 0;
}

// One favourite: the platform's icon, the seed text over its shortened title, an arrow, and the delete
// button that a swipe scales in from the right edge. A favourite of an unknown platform is greyed and has
// no arrow, as it can't be opened.
class FavouriteRow : public ListRow {
public:
    FavouriteRow(Engine& engine, const FavouriteRecord& favourite, bool deleteShown, float width)
        : ListRow(engine, Size{width, kRowHeight})
    {
        for (bool highlighted : {false, true}) {
            auto& icon = add<Image>(engine.images(), ImageSource{platformPicture(favourite.platform, highlighted)},
                                    Size{kIconSize, kIconSize});
            icon.setPosition(8, (kRowHeight - kIconSize) / 2);
            icon.visible = !highlighted;
            (highlighted ? m_iconHighlighted : m_icon) = &icon;
        }
        bool known = isPlatformKey(favourite.platform);
        float textRight = width - 10 - 16;
        auto& seed = add<Text>(engine.fonts(), oneLine(favourite.seed), TextStyle{{kSystemFontBold, 16}, look::kText});
        seed.setPosition(kTextLeft, 6);
        m_header = &add<Text>(engine.fonts(), oneLine(shortenHeader(favourite.header, kFavouritesCut)),
                              TextStyle{{kSystemFontBold, 11}, look::kText});
        m_header->setPosition(kTextLeft, 29);
        m_header->alpha = kHeaderAlpha;
        for (Text* text : {&seed, m_header}) {
            if (text->x + text->width() > textRight)
                text->xScale = text->yScale = (textRight - text->x) / text->width();
        }
        if (known) {
            add<Image>(engine.images(), ImageSource{"ui/rowArrow.png"}, Size{10, 16})
                .setPosition(width - 10 - 8, (kRowHeight - 16) / 2);
        } else {
            for (DisplayObject* shown : {static_cast<DisplayObject*>(m_icon), static_cast<DisplayObject*>(&seed)})
                shown->alpha = kUnknownAlpha;
            m_header->alpha = kHeaderAlpha * kUnknownAlpha;
        }
        add<Rect>(width, 1, look::kRowSeparator).setPosition(0, kRowHeight - 1);

        m_delete = &add<Button>(engine, ButtonLook{{"buttons/delete.png"}, {"buttons/deletePressed.png"}});
        m_delete->setAnchor(1, 0);
        m_delete->setPosition(width - 6, (kRowHeight - kDeleteHeight) / 2);
        m_delete->onTap = [this] {
            if (auto remove = onDelete)
                remove();
        };
        showDelete(deleteShown);
        // Unlike other list rows this one takes touches itself, for its delete button; the rest of it
        // has no listener, so a touch elsewhere still reaches the table.
        hitTestable = true;
    }

    std::function<void()> onDelete;

    Button& deleteButton() { return *m_delete; }

    void showDelete(bool shown)
    {
        m_delete->xScale = shown ? 1 : 0;
        m_delete->visible = shown;
    }

private:
    void highlightChanged(bool highlighted) override
    {
        m_icon->visible = !highlighted;
        m_iconHighlighted->visible = highlighted;
        m_header->alpha = highlighted ? 1 : kHeaderAlpha;
    }

    Image* m_icon = nullptr;
    Image* m_iconHighlighted = nullptr;
    Text* m_header = nullptr;
    Button* m_delete = nullptr;
};

// A row as the list was last built: the favourite it shows and what the user has done to it since.
struct ShownFavourite {
    FavouriteRecord favourite;
    bool deleteShown = false;
    bool removing = false;
};

class FavouritesScreen : public Group {
public:
    explicit FavouritesScreen(AppContext& context);

private:
    bool isEmpty() const { return m_rows.empty(); }
    void buildRows();
    void renderRow(std::size_t index, Group& row);
    void rowTouched(const RowEvent& event);
    void toggleDelete(std::size_t index, Group& row);
    void confirmRemoval(int nr);
    void remove(int nr);

    AppContext& m_context;
    AppState& m_state;
    // The favourites still in the file, the last added first; removals take effect here at once.
    std::vector<FavouriteRecord> m_favourites;
    // The rows on show, which change only when the list is built again.
    std::vector<ShownFavourite> m_rows;
    bool m_deleteMoving = false;
    const float m_width;
    TableView* m_list = nullptr;
};

FavouritesScreen::FavouritesScreen(AppContext& context)
    : m_context(context)
    , m_state(context.state)
    , m_width(context.engine.display().contentWidth)
{
    Engine& engine = context.engine;
    m_state.prevScene = m_state.scene;
    m_state.scene = kFavouritesScene;
    m_state.pageTable.clear();
    refreshSeedDatabase(context);

    // Every line is listed, one of an unknown platform too, so that it can be removed.
    m_favourites = readFavourites(context.folders.documents);

    TableSource source{
        .rowCount = [this] { return isEmpty() ? 1 : m_rows.size(); },
        .rowHeight = [this](std::size_t) { return isEmpty() ? ListFooterRow::kHeight : kRowHeight; },
        .renderRow = [this](std::size_t index, Group& row) { renderRow(index, row); },
    };
    m_list = &add<TableView>(engine,
                             TableOptions{.frame = {0, kListTop, m_width, engine.display().contentHeight - kListTop},
                                          .background = look::kListGround},
                             std::move(source));
    m_list->onRowTouch = [this](const RowEvent& event) { rowTouched(event); };
    buildRows();
    m_list->scrollTo(m_state.listPosFav.value_or(0), Animate::No);

    auto& bar = add<TitleBar>(engine, "Favorites", TitleButton::Back);
    bar.onBack = [this] { m_context.stagehand.changeScene(kCategoriesScene, SceneEffect::MoveFromLeft); };
}

void FavouritesScreen::buildRows()
{
    m_rows.clear();
    m_state.pageTable.clear();
    for (const FavouriteRecord& favourite : m_favourites) {
        m_rows.push_back({favourite});
        m_state.pageTable.emplace_back(FavouriteRef{favourite.platform, idNumber(favourite.id)});
    }
    m_list->reloadData();
}

void FavouritesScreen::renderRow(std::size_t index, Group& row)
{
    float width = m_width;
    if (isEmpty()) {
        row.add<ListFooterRow>(m_context.engine, "No seeds available", width);
        return;
    }
    const ShownFavourite& shown = m_rows[index];
    auto& favourite = row.add<FavouriteRow>(m_context.engine, shown.favourite, shown.deleteShown, width);
    int nr = shown.favourite.nr;
    favourite.onDelete = [this, nr] { confirmRemoval(nr); };
}

void FavouritesScreen::rowTouched(const RowEvent& event)
{
    if (isEmpty() || m_rows[event.index].removing)
        return;
    if (event.phase == RowPhase::SwipeLeft || event.phase == RowPhase::SwipeRight) {
        toggleDelete(event.index, event.row);
        return;
    }
    // No catalogue table holds a seed of an unknown platform.
    if (!isPlatformKey(m_rows[event.index].favourite.platform))
        return;
    if (ListRow* row = ListRow::in(event.row))
        row->feedback(event.phase);
    if (event.phase != RowPhase::Tap && event.phase != RowPhase::Release)
        return;
    m_state.which = static_cast<int>(event.index) + 1;
    m_state.platform = m_rows[event.index].favourite.platform;
    m_state.listPosFav = m_list->getContentOffset();
    m_context.stagehand.changeScene(kSeedScene, SceneEffect::MoveFromRight);
}

void FavouritesScreen::toggleDelete(std::size_t index, Group& row)
{
    if (m_deleteMoving)
        return;
    auto* favourite = dynamic_cast<FavouriteRow*>(ListRow::in(row));
    if (!favourite)
        return;
    bool show = !m_rows[index].deleteShown;
    m_rows[index].deleteShown = show;
    m_deleteMoving = true;
    Button& button = favourite->deleteButton();
    button.visible = true;
    TransitionSpec scale;
    scale.xScale = show ? 1.0f : 0.0f;
    scale.durationMs = kToggleDeleteMs;
    scale.easing = Easing::OutQuad;
    scale.onComplete = [&button, show] { button.visible = show; };
    m_context.engine.animator().start(button, std::move(scale));
    // Timed by the screen, not by the button: a row scrolled out of view takes its animation with it.
    m_context.engine.timers().after(*this, kToggleDeleteMs, [this] { m_deleteMoving = false; });
}

void FavouritesScreen::confirmRemoval(int nr)
{
    m_context.alerts.show(*this, "", kRemoveQuestion, {"Cancel", "Yes"}, [this, nr](AlertResult result) {
        if (result.button == 1)
            remove(nr);
    });
}

void FavouritesScreen::remove(int nr)
{
    // Found by its line number, not by its row: a list rebuilt since the button was tapped may hold
    // another favourite at that position.
    auto found = std::find_if(m_favourites.begin(), m_favourites.end(),
                              [nr](const FavouriteRecord& favourite) { return favourite.nr == nr; });
    if (found == m_favourites.end())
        return;
    FavouriteRecord favourite = *found;

    // Nobody waits for the answer; the request belongs to the app so leaving the list doesn't cut it off.
    // The service knows the favourite by the id as the file holds it.
    auto url = seedscript::removeFav(m_context.settings.serviceBaseUrl, std::string_view(favourite.id),
                                     favourite.platform, m_state.udid, favourite.version);
    m_context.engine.transport().send(m_context.backgroundWork, HttpRequest{HttpRequest::Method::Get, url, {}},
                                      [](const HttpResponse&) {});
    removeFavourite(m_context.folders.documents, favourite);
    m_favourites.erase(found);

    auto shown =
        std::find_if(m_rows.begin(), m_rows.end(), [nr](const ShownFavourite& row) { return row.favourite.nr == nr; });
    if (shown != m_rows.end()) {
        shown->removing = true;
        auto index = static_cast<std::size_t>(shown - m_rows.begin());
        if (Group* row = m_list->rowGroup(index); row && ListRow::in(*row)) {
            TransitionSpec slide;
            slide.x = -m_width;
            slide.durationMs = kSlideMs;
            slide.easing = Easing::InExpo;
            m_context.engine.animator().start(*ListRow::in(*row), std::move(slide));
        }
    }
    m_context.engine.timers().after(*this, kSlideMs, [this] {
        float offset = m_list->getContentOffset();
        buildRows();
        m_list->scrollTo(offset, Animate::No);
    });
}

} // namespace

void registerFavourites(SceneRegistry& scenes, AppContext& context)
{
    registerScreen<FavouritesScreen>(scenes, kFavouritesScene, context);
}

} // namespace wk
