/*
 * Puts up the same plain screen for any scene described by a StandIn: a dimmed body, a centred
 * note and a title bar. registerComingSoon keeps the StandIn in a factory, which gives a copy to
 * each module it makes, and the module builds a screen on request. Back returns to the scene that
 * was current when the screen was built.
 */
#include "screens/comingSoon.hpp"

#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "scenes/SceneRegistry.hpp"
#include "scenes/stagehand.hpp"
#include "screens/parts/TitleBar.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"

#include <memory>

namespace wk {

namespace {

class ComingSoonScreen : public Group {
public:
    ComingSoonScreen(AppContext& context, const StandIn& standIn)
    {
        AppState& state = context.state;
        state.prevScene = state.scene;
        state.scene = standIn.scene;
        // A copy for the back button, since state.prevScene can change while the screen is up.
        std::string cameFrom = state.prevScene;

        Engine& engine = context.engine;
        float width = engine.display().contentWidth;
        float height = engine.display().contentHeight;
        float bodyTop = TitleBar::kTop + TitleBar::kHeight;
        add<Rect>(width, height - bodyTop, Color::rgb(0x0E131A, 225)).y = bodyTop;

        auto& note = add<Text>(engine.fonts(), "Coming soon",
                               TextStyle{{kSystemFontBold, 16}, Color::rgb(0x8B97A6), width, TextAlign::Center});
        // With a body from 64 to 480 and a note 20 high, this gives 64 + 198 = 262.
        note.y = bodyTop + (height - bodyTop - note.height()) / 2;

        auto& bar = add<TitleBar>(engine, standIn.title);
        bar.onBack = [&context, cameFrom, effect = standIn.backEffect] {
            context.stagehand.changeScene(cameFrom, effect);
        };
    }
};

class ComingSoonModule : public SceneModule {
public:
    ComingSoonModule(AppContext& context, StandIn standIn)
        : m_context(context)
        , m_standIn(std::move(standIn))
    {}

    std::unique_ptr<DisplayObject> newScreen(const SceneParams&) override
    {
        return std::make_unique<ComingSoonScreen>(m_context, m_standIn);
    }

private:
    AppContext& m_context;
    StandIn m_standIn;
};

} // namespace

void registerComingSoon(SceneRegistry& scenes, AppContext& context, StandIn standIn)
{
    // Copied out first, because the call below moves standIn into the factory and the order in
    // which arguments are evaluated isn't fixed.
    std::string scene = standIn.scene;
    scenes.add(std::move(scene), [&context, standIn = std::move(standIn)] {
        return std::make_unique<ComingSoonModule>(context, standIn);
    });
}

} // namespace wk
