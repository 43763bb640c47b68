/*
 * Shows the category filter as a table drawn from AppState, so the selection lives there and not
 * in the rows. A tap on a category writes its slot in selectedCategories at once and updates the
 * check mark; done only resets list state and leaves. When the extra rows are shown they come
 * before the categories, and firstCategoryRow turns a row index into a slot index. alignSelection
 * has to run before the table is built, because the rows read the slots by position.
 */
#include "screens/categories.hpp"

#include "data/Categories.hpp"
#include "data/Platform.hpp"
#include "data/SortOrder.hpp"
#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/widgets/TableView.hpp"
#include "scenes/SceneRegistry.hpp"
#include "scenes/stagehand.hpp"
#include "screens/parts/ListRow.hpp"
#include "screens/parts/ScreenModule.hpp"
#include "screens/parts/TitleBar.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wk {

namespace {

constexpr float kListTop = TitleBar::kTop + TitleBar::kHeight;
constexpr float kRowHeight = 44;
constexpr float kSpacerHeight = 12;
constexpr float kIconSize = 30;
constexpr float kCheckSize = 24;
// A category row lights up only briefly: the check box answers the tap.
constexpr double kCategoryRestoreMs = 20;

// What stands at a row's right edge.
enum class RowEnd { Arrow, CheckBox };

// One row of the categories list: an optional icon, the name, and an arrow or a check box.
class CategoryRow : public ListRow {
public:
    CategoryRow(Engine& engine, std::string_view name, std::optional<std::string> icon, RowEnd end, bool checked,
                float width)
        : ListRow(engine, Size{width, kRowHeight})
    {
        // Without an icon the name starts at 14, with one at 10 + 30 + 12 = 52.
        float textLeft = 14;
        if (icon) {
            add<Image>(engine.images(), ImageSource{*icon}, Size{kIconSize, kIconSize})
                .setPosition(10, (kRowHeight - kIconSize) / 2);
            textLeft = 10 + kIconSize + 12;
        }
        auto& text = add<Text>(engine.fonts(), std::string(name), TextStyle{{kSystemFontBold, 16}, look::kText});
        text.setPosition(textLeft, (kRowHeight - text.height()) / 2);
        if (end == RowEnd::Arrow) {
            add<Image>(engine.images(), ImageSource{"ui/rowArrow.png"}, Size{10, 16})
                .setPosition(width - 10 - 10, (kRowHeight - 16) / 2);
        } else {
            m_box = &add<Image>(engine.images(), ImageSource{"ui/checkBox.png"}, Size{kCheckSize, kCheckSize});
            m_tick = &add<Image>(engine.images(), ImageSource{"ui/checkBoxTicked.png"}, Size{kCheckSize, kCheckSize});
            // Both pictures stand on the same spot and setChecked shows one of them, so a change
            // of state moves nothing.
            for (Image* picture : {m_box, m_tick})
                picture->setPosition(width - kCheckSize - 12, (kRowHeight - kCheckSize) / 2);
            setChecked(checked);
        }
        add<Rect>(width, 1, look::kRowSeparator).setPosition(0, kRowHeight - 1);
    }

    // Does nothing on an arrow row, which has no box. m_box and m_tick are set together, so
    // testing one is enough.
    void setChecked(bool checked)
    {
        if (!m_box)
            return;
        m_box->visible = !checked;
        m_tick->visible = checked;
    }

private:
    Image* m_box = nullptr;
    Image* m_tick = nullptr;
};

// The three rows above the categories, when they are shown.
enum class Extra { Favourites, OlderVersions, Spacer };
constexpr Extra kExtras[] = {Extra::Favourites, Extra::OlderVersions, Extra::Spacer};

// Slots hold names, and a slot's position means a row only on the platform the name was chosen on. After
// the platform changed behind this screen's back (a favourite of another platform was opened), each name
// moves to the slot of its row here, and a name this platform doesn't offer goes, so the check marks
// shown are the filter the lists will apply. On an unchanged platform this changes nothing.
void alignSelection(std::array<std::string, kCategorySlots>& slots, std::span<const std::string_view> names)
{
    // Filled apart from slots, because the search still needs the old names while the new places
    // are written. With the names A, B, C and C held in slot 0, the result has C in slot 2 and the
    // others empty.
    std::array<std::string, kCategorySlots> aligned{};
    for (std::size_t i = 0; i < names.size() && i < aligned.size(); ++i) {
        if (std::find(slots.begin(), slots.end(), names[i]) != slots.end())
            aligned[i] = std::string(names[i]);
    }
    slots = std::move(aligned);
}

class CategoriesScreen : public Group {
public:
    explicit CategoriesScreen(AppContext& context);

private:
    // With the extras shown, row 3 is slot 0; without them, row 0 is.
    std::size_t firstCategoryRow() const { return m_showExtras ? std::size(kExtras) : 0; }
    float rowHeight(std::size_t index) const;
    void renderRow(std::size_t index, Group& row);
    void rowTouched(const RowEvent& event);
    void toggle(std::size_t slot, Group& row);
    void unselectAll();
    void done();

    AppContext& m_context;
    AppState& m_state;
    // A view, not a copy: the names it refers to have to outlive the screen.
    const std::span<const std::string_view> m_names;
    // Read from state.scene in the initialiser list, before the constructor's body overwrites it
    // with this screen's own name.
    const bool m_showExtras;
    const bool m_showIcons;
    const float m_width;
    TableView* m_list = nullptr;
};

CategoriesScreen::CategoriesScreen(AppContext& context)
    : m_context(context)
    , m_state(context.state)
    , m_names(categoriesOf(context.state.platform))
    , m_showExtras(context.state.scene != kUserUploadsScene)
    , m_showIcons(!context.state.stat)
    , m_width(context.engine.display().contentWidth)
{
    Engine& engine = context.engine;
    // Has to come before the next assignment, or the scene this one was opened from would be lost.
    m_state.prevScene = m_state.scene;
    m_state.scene = kCategoriesScene;
    // Favourites and older versions are reached only through this screen, so coming back from them keeps
    // the list Done returns to.
    if (m_state.prevScene == kFeaturedScene || m_state.prevScene == kUserUploadsScene)
        m_state.catPrevScene = m_state.prevScene;
    alignSelection(m_state.selectedCategories, m_names);

    // The callbacks ask this screen each time, so a reload draws whatever the slots hold by then.
    TableSource source{
        .rowCount = [this] { return firstCategoryRow() + m_names.size(); },
        .rowHeight = [this](std::size_t index) { return rowHeight(index); },
        .renderRow = [this](std::size_t index, Group& row) { renderRow(index, row); },
    };
    m_list = &add<TableView>(engine,
                             TableOptions{.frame = {0, kListTop, m_width, engine.display().contentHeight - kListTop},
                                          .background = look::kListGround},
                             std::move(source));
    m_list->onRowTouch = [this](const RowEvent& event) { rowTouched(event); };

    auto& bar = add<TitleBar>(engine, "Categories", TitleButton::Done, TitleSide::Left, TitleButton::UnselectAll);
    bar.onBack = [this] { done(); };
    bar.onOther = [this] { unselectAll(); };
}

// The index is tested first because kExtras has no entry for a category row.
float CategoriesScreen::rowHeight(std::size_t index) const
{
    return index < firstCategoryRow() && kExtras[index] == Extra::Spacer ? kSpacerHeight : kRowHeight;
}

// Takes the check mark from the slot, so a row that is drawn again shows the current selection.
// Without icons the name moves left, as CategoryRow gets no picture at all.
void CategoriesScreen::renderRow(std::size_t index, Group& row)
{
    Engine& engine = m_context.engine;
    float width = m_width;
    auto icon = [this](std::string picture) { return m_showIcons ? std::optional(std::move(picture)) : std::nullopt; };
    if (index >= firstCategoryRow()) {
        std::size_t slot = index - firstCategoryRow();
        row.add<CategoryRow>(engine, m_names[slot], icon(categoryIcon(m_names[slot])), RowEnd::CheckBox,
                             !m_state.selectedCategories[slot].empty(), width);
        return;
    }
    switch (kExtras[index]) {
    case Extra::Favourites:
        row.add<CategoryRow>(engine, "Favorites", icon("categories/favourites.png"), RowEnd::Arrow, false, width);
        break;
    case Extra::OlderVersions:
        row.add<CategoryRow>(engine, "Older versions", icon("categories/olderversions.png"), RowEnd::Arrow, false,
                             width);
        break;
    case Extra::Spacer: break;
    }
}

// The spacer ignores touches. The other rows pass each phase on as feedback but act only on Tap or
// Release: a category toggles in place, while an extra row changes the scene.
void CategoriesScreen::rowTouched(const RowEvent& event)
{
    bool isCategory = event.index >= firstCategoryRow();
    if (!isCategory && kExtras[event.index] == Extra::Spacer)
        return;
    ListRow* row = ListRow::in(event.row);
    if (row)
        row->feedback(event.phase, isCategory ? kCategoryRestoreMs : ListRow::kRestoreMs);
    if (event.phase != RowPhase::Tap && event.phase != RowPhase::Release)
        return;
    if (isCategory) {
        toggle(event.index - firstCategoryRow(), event.row);
        return;
    }
    bool favourites = kExtras[event.index] == Extra::Favourites;
    m_context.stagehand.changeScene(favourites ? kFavouritesScene : kOlderVersionsScene, SceneEffect::MoveFromRight);
}

// An empty string means not selected, so a toggle writes either the row's name or nothing. The
// check mark is changed directly, without a reload; if no CategoryRow is found in the row, the
// slot has still changed.
void CategoriesScreen::toggle(std::size_t slot, Group& row)
{
    std::string& selected = m_state.selectedCategories[slot];
    selected = selected.empty() ? std::string(m_names[slot]) : std::string();
    if (auto* category = dynamic_cast<CategoryRow*>(ListRow::in(row)))
        category->setChecked(!selected.empty());
}

// Clearing the slots that have a name here is enough, since alignSelection has already emptied the
// others.
void CategoriesScreen::unselectAll()
{
    for (std::size_t slot = 0; slot < m_names.size(); ++slot)
        m_state.selectedCategories[slot].clear();
    // Read before the reload and put back after it without animation, so the list stays where it
    // was scrolled to.
    float offset = m_list->getContentOffset();
    m_list->reloadData();
    m_list->scrollTo(offset, Animate::No);
}

// Starts the lists afresh after a possible change of filter. The sort order goes back to newest
// for each platform key, but the list position is reset only for the current platform.
void CategoriesScreen::done()
{
    // The selection is already in selectedCategories: every tap wrote its slot.
    m_state.startp = 0;
    m_state.popp = 0;
    const std::string newest(sortOrder(SortKey::New).entry);
    for (auto platform : kPlatformKeys)
        m_state.cat[std::string(platform)] = newest;
    m_state.listPos[m_state.platform] = 0;
    // catPrevScene may be unset, as it is recorded only on arrival from the featured list or the
    // user uploads; the featured list is then the way out.
    m_context.stagehand.changeScene(m_state.catPrevScene.value_or(kFeaturedScene), SceneEffect::ToBottom);
}

} // namespace

void registerCategories(SceneRegistry& scenes, AppContext& context)
{
    registerScreen<CategoriesScreen>(scenes, kCategoriesScene, context);
}

} // namespace wk
