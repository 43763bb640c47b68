/*
 * Shows a fixed explanation of world seeds under a title bar. The text is the single row of a
 * table, which is used here for its scrolling and has no row touch handler. The back button leads
 * to the More menu.
 */
#include "screens/info.hpp"

#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/widgets/TableView.hpp"
#include "scenes/stagehand.hpp"
#include "screens/parts/ScreenModule.hpp"
#include "screens/parts/TitleBar.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

namespace wk {

namespace {

// Nothing measures the text, so this height has to be raised by hand if kExplanation grows, or its
// end may not fit in the row.
constexpr float kRowHeight = 370;
constexpr float kTextWidth = 300;

constexpr const char* kExplanation =
    "World seeds came to Stonebound on 9 February 2011, with one of the game's early updates. A seed is a "
    "short string of letters, digits or symbols that the terrain generator takes as its starting point. "
    "The same seed always grows the same terrain, even on another computer, so players can share a whole "
    "world just by passing on its seed. On the PC edition the place where you first appear is still "
    "chosen at random, so you may have to look around for what a seed is known for.\n"
    "\n"
    "You type a seed when you create a new world. On PC, press the world options button on the "
    "world-creation screen and enter it in the seed field; on iOS, enter it in the field under the world "
    "name. Seeds are case sensitive, so copy them exactly. Leave the field empty and the game picks a "
    "random seed for you. On PC, press F3 in a world to see its seed together with your coordinates.";

class InfoScreen : public Group {
public:
    explicit InfoScreen(AppContext& context);
};

InfoScreen::InfoScreen(AppContext& context)
{
    // Unlike the list screens, this one leaves prevScene as it was.
    context.state.scene = kInfoScene;
    Engine& engine = context.engine;
    float width = engine.display().contentWidth;
    float top = TitleBar::kBottom;

    // These callbacks can run after the constructor has returned, so width is captured by value.
    // The engine is captured by reference because it belongs to the context, not to this function.
    TableSource source{
        .rowCount = [] { return std::size_t{1}; },
        .rowHeight = [](std::size_t) { return kRowHeight; },
        .renderRow =
            [&engine, width](std::size_t, Group& row) {
                // The text is drawn twice to give it a shadow: black one unit lower, then white
                // over it. The order matters, as the later copy covers the earlier one.
                TextStyle style{{kSystemFont, 12}, Color::rgb(0x000000), kTextWidth};
                // Centres the text block: a content width of 320 would give a left edge of 10.
                float left = (width - kTextWidth) / 2;
                row.add<Text>(engine.fonts(), kExplanation, style).setPosition(left, 1);
                style.color = Color::rgb(0xFFFFFF);
                row.add<Text>(engine.fonts(), kExplanation, style).setPosition(left, 0);
                row.hitTestable = false;
            },
    };
    add<TableView>(engine,
                   TableOptions{.frame = {0, top, width, engine.display().contentHeight - top},
                                .background = Color::rgb(0x000000, 90),
                                .topPadding = 10,
                                .bottomPadding = 30},
                   std::move(source));

    auto& bar = add<TitleBar>(engine, "What is a seed?", TitleButton::Back);
    bar.onBack = [&context] { context.stagehand.changeScene(kMoreScene, SceneEffect::MoveFromLeft); };
}

} // namespace

void registerInfo(SceneRegistry& scenes, AppContext& context)
{
    registerScreen<InfoScreen>(scenes, kInfoScene, context);
}

} // namespace wk
