/*
 * Runs scene changes and a pop-up on a stack of layers under one root group on the stage.
 * changeScene loads the target into the Next slot and starts an effect, whose end calls
 * completeChange to clean out the old screen and move the new one into Current. Slots record which
 * screen is where, layers hold the display objects, and loaded modules are cached by name until
 * discarded. Module factories and screen hooks run inside protectedCall; a failure there goes to
 * reportError, which stops the manager, so later changes and pop-ups are refused.
 */
#include "scenes/stagehand.hpp"

#include "platform/display/Rect.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/Alerts.hpp"
#include "scenes/ProtectedCall.hpp"
#include "scenes/SceneEffects.hpp"
#include "scenes/ScreenGroup.hpp"

#include <cmath>
#include <iostream>

namespace wk {
namespace {

constexpr const char* kDashes = "--------------------------------------------------------------------------------";

} // namespace

Stagehand::Stagehand(Engine& engine, Alerts& alerts, const SceneRegistry& registry, bool& organizeImages,
                     StagehandOptions options)
    : m_engine(engine)
    , m_alerts(alerts)
    , m_registry(registry)
    , m_organizeImages(organizeImages)
    , m_options(std::move(options))
{
    auto& view = engine.stage().add<Group>();
    // The manager's own root never moves into a screen.
    view.stagehandId = kNoScene.str();
    m_view = WeakRef<Group>(view);
    for (auto& entry : m_layers)
        entry = &view.add<Group>();
    placeAtRest(Layer::Next);

    float w = engine.display().contentWidth;
    float h = engine.display().contentHeight;
    // Three screens wide and high from (-w, -h): at w 320 it spans x from -320 to 640, covering
    // the resting places of the side layers too.
    auto& shield = layer(Layer::Shield).add<Rect>(3 * w, 3 * h, Color{255, 255, 255, 255});
    shield.setPosition(-w, -h);
    shield.alpha = 0.01f;
    shield.visible = false;
    shield.onTouch = [](const TouchEvent&) { return true; };
    shield.onTap = [](const TapEvent&) { return true; };
    m_shield = &shield;
    // An error can leave m_isChangingScene set, so a stopped manager must not count as busy.
    engine.addActivity(*this, [this] { return m_isChangingScene && !m_stopped; });
}

Stagehand::~Stagehand()
{
    // The manager's timers, effects and alerts end before anything they use goes.
    cancelBound();
    // The slots' screen pointers are good only while the root group lives, so the visits are left
    // alone if it has already gone.
    if (Group* view = m_view.get(); view && view->parent()) {
        for (Slot slot : {Slot::Current, Slot::Previous, Slot::Next, Slot::Popup})
            endVisit(slot);
        view->parent()->remove(*view);
    }
}

bool Stagehand::changeScene(SceneName name, SceneEffect effect) { return changeScene(SceneParams{}, name, effect); }

bool Stagehand::changeScene(const SceneParams& params, SceneName name, SceneEffect effect)
{
    if (m_stopped)
        return false;
    if (m_isChangingScene)
        return true;
    // Set before any screen code runs, so a changeScene made from inside newScreen or a hook is
    // dropped by the test above.
    m_isChangingScene = true;
    if (m_book) {
        m_isChangingScene = false;
        return true;
    }

    if (isPopUpOpen()) {
        reportError("Could not change scene inside a popup.");
        return false;
    }

    // What already lies loose on the stage is credited to the old screen before newScreen runs;
    // the sweep after loading can then credit the rest to the new one.
    sweepStage(getCurrScene(), state(Slot::Current).screen);
    if (name == kNoScene) {
        m_isChangingScene = false;
        return true;
    }

    setShield(true);
    m_target = name;
    endVisit(Slot::Current);
    if (!loadInto(Slot::Next, name, params))
        return false;
    placeAtRest(Layer::Next);
    sweepStage(m_target, state(Slot::Next).screen);

    EffectLayers layers{*m_view, layer(Layer::Current), layer(Layer::Next), layer(Layer::Effect)};
    runSceneEffect(effect, layers, EffectTiming{m_fxTime, m_safeDelay}, m_engine, *this, [this] { completeChange(); });
    return true;
}

// NaN, infinite and negative times are ignored and the old value stays; zero is accepted.
void Stagehand::changeFxTime(double ms)
{
    if (std::isfinite(ms) && ms >= 0)
        m_fxTime = ms;
}

void Stagehand::changeSafeDelay(double ms)
{
    if (std::isfinite(ms) && ms >= 0)
        m_safeDelay = ms;
}

SceneName Stagehand::getPrevScene() const { return state(Slot::Previous).name; }
SceneName Stagehand::getCurrScene() const { return state(Slot::Current).name; }
SceneName Stagehand::getNextScene() const { return state(Slot::Next).name; }

// The enums differ, so a plain cast would not do: Popup is 3 as a slot but 4 as a layer. Shield
// and Effect belong to no slot, so emptying one never replaces them.
Stagehand::Layer Stagehand::layerFor(Slot slot)
{
    switch (slot) {
    case Slot::Current: return Layer::Current;
    case Slot::Previous: return Layer::Previous;
    case Slot::Next: return Layer::Next;
    case Slot::Popup: return Layer::Popup;
    }
    return Layer::Current;
}

void Stagehand::placeAtRest(Layer which)
{
    float w = m_engine.display().contentWidth;
    Group& group = layer(which);
    group.setPosition(which == Layer::Previous ? -w : which == Layer::Next ? w : 0, 0);
    group.setScale(1, 1);
    group.alpha = 1;
}

// Raising the layers in enum order leaves the last on top: the shield covers the three screen
// layers, while the pop-up and effect layers stay above it.
void Stagehand::restoreLayerOrder()
{
    for (Group* group : m_layers)
        m_view->toFront(*group);
}

void Stagehand::setShield(bool shown) { m_shield->visible = shown; }

void Stagehand::endVisit(Slot slot)
{
    if (auto* screen = dynamic_cast<ScreenGroup*>(state(slot).screen))
        screen->endVisit();
}

// Tags untagged stage objects with the scene's name, then moves those bearing that name into its
// screen. Without a group, or for kNoScene, they are tagged but stay on the stage.
void Stagehand::sweepStage(SceneName name, DisplayObject* screen)
{
    Group& stage = m_engine.stage();
    auto* group = dynamic_cast<Group*>(screen);
    // Insertion point just above the screen's own children. With two of those and A below B on the
    // stage, B goes in at 2, then A at 2, which pushes B to 3.
    std::size_t base = group ? group->count() : 0;
    // Top first; each adopted object goes below those adopted before it, so the stacking stays as it was.
    for (std::size_t i = stage.count(); i-- > 0;) {
        DisplayObject& child = stage.at(i);
        if (child.stagehandId.empty())
            child.stagehandId = name.str();
        if (group && name != kNoScene && child.stagehandId == name.text())
            group->insert(stage.take(child), base);
    }
}

SceneModule* Stagehand::loadModule(SceneName name)
{
    if (auto loaded = m_modules.find(name); loaded != m_modules.end())
        return loaded->second.get();
    std::string failureText =
        "Failed to load module '" + name.str() + "' - Please check if the file exists and it is correct.";
    const auto* factory = m_registry.find(name);
    if (!factory) {
        reportError(failureText, "no screen module is registered under the name '" + name.str() + "'");
        return nullptr;
    }
    std::unique_ptr<SceneModule> module;
    if (auto failure = protectedCall([&] { module = (*factory)(); })) {
        reportError(failureText, *failure);
        return nullptr;
    }
    if (!module) {
        reportError(failureText, "the module's factory made nothing");
        return nullptr;
    }
    return m_modules.emplace(name, std::move(module)).first->second.get();
}

// The module is loaded before the slot is emptied, so a failed load leaves the slot's screen in
// place. False means an error has been reported.
bool Stagehand::loadInto(Slot slot, SceneName name, const SceneParams& params)
{
    SceneModule* module = loadModule(name);
    if (!module || !emptySlot(slot))
        return false;

    std::unique_ptr<DisplayObject> built;
    if (auto failure = protectedCall([&] { built = module->newScreen(params); })) {
        reportError("Failed to execute new( params ) function on '" + name.str() + "'.", *failure);
        return false;
    }
    if (!dynamic_cast<Group*>(built.get())) {
        reportError("Module '" + name.str() + "' must return a display group from new( params ).");
        return false;
    }

    Group& target = layerOf(slot);
    auto& backing =
        target.add<Rect>(m_engine.display().contentWidth, m_engine.display().contentHeight, Color{255, 255, 255, 255});
    backing.alpha = 0.01f;
    backing.onTouch = [this, &backing](const TouchEvent& event) { return onPageTouch(backing, event); };
    DisplayObject& screen = target.insert(std::move(built));
    // Recorded before initVars runs, so a hook that asks which scenes are loaded finds its own
    // screen in the slot.
    SlotState& slotState = state(slot);
    slotState.screen = &screen;
    slotState.name = name;
    if (auto* hooks = dynamic_cast<ScreenGroup*>(&screen)) {
        if (auto failure = protectedCall([&] { hooks->initVars(); })) {
            reportError("Failed to initiate variables of object '" + name.str() +
                            "' - Please verify the localGroup.initVars() function.",
                        *failure);
            return false;
        }
    }
    return true;
}

// Swaps the slot's layer for a fresh group, which also drops any position, scale or alpha an
// effect left on the old one. The state is copied and reset before clean() runs, so the hook finds
// the slot empty, while `taken` keeps the old screen alive for it.
bool Stagehand::emptySlot(Slot slot)
{
    endVisit(slot);
    SlotState old = state(slot);
    state(slot) = SlotState{};
    Layer which = layerFor(slot);
    auto taken = m_view->take(layer(which));
    m_layers[static_cast<std::size_t>(which)] = &m_view->add<Group>();
    placeAtRest(which);
    restoreLayerOrder();

    std::optional<std::string> failure;
    if (auto* hooks = dynamic_cast<ScreenGroup*>(old.screen))
        failure = protectedCall([&] { hooks->clean(); });
    // The old screen may be running the callback that led here (a pop-up's close button), so it goes
    // at the end of the event.
    m_engine.destroyLater(std::move(taken));
    if (failure) {
        reportError("Failed to clean object '" + old.name.str() + "' - Please verify the localGroup.clean() function.",
                    *failure);
        return false;
    }
    return true;
}

// Takes children from the bottom up to keep their stacking. The objects themselves move, so the
// copied screen pointer stays good.
void Stagehand::moveSlot(Slot from, Slot to)
{
    Group& source = layerOf(from);
    Group& target = layerOf(to);
    while (source.count() > 0)
        target.insert(source.take(source.at(0)));
    state(to) = state(from);
    state(from) = SlotState{};
}

// kNoScene and names not loaded count as done. The entry leaves the map before clean() runs, so a
// later load builds a new module; the old object is kept for the timer even if clean() fails.
bool Stagehand::discardModule(SceneName name)
{
    if (name == kNoScene)
        return true;
    auto loaded = m_modules.find(name);
    if (loaded == m_modules.end())
        return true;
    auto module = std::move(loaded->second);
    m_modules.erase(loaded);
    auto failure = protectedCall([&] { module->clean(); });
    m_discarded.push_back(std::move(module));
    m_engine.timers().after(*this, m_fxTime, [this] { collectGarbage(); });
    if (failure) {
        reportError("Failed to clean module '" + name.str() + "' - Please verify the clean() function.", *failure);
        return false;
    }
    return true;
}

bool Stagehand::isShownInSlot(SceneName name) const
{
    for (const auto& slot : m_slots)
        if (slot.name == name)
            return true;
    return false;
}

bool Stagehand::discardUnshownModules()
{
    // Collected first because discardModule erases from the map being walked.
    std::vector<SceneName> unshown;
    for (const auto& [name, module] : m_modules)
        if (!isShownInSlot(name))
            unshown.push_back(name);
    for (const auto& name : unshown)
        if (!discardModule(name))
            return false;
    return true;
}

void Stagehand::collectGarbage() { m_discarded.clear(); }

// The old name is read before emptySlot wipes it, and the old screen goes before its module. When
// a scene changes to itself both screens share one cached module, so it is kept. An early return
// leaves the shield up, since the manager has then stopped.
void Stagehand::completeChange()
{
    SceneName old = getCurrScene();
    if (!emptySlot(Slot::Current))
        return;
    if (old != m_target && !discardModule(old))
        return;
    moveSlot(Slot::Next, Slot::Current);
    state(Slot::Current).name = m_target;
    placeAtRest(Layer::Next);

    m_organizeImages = true;
    // Sent while the change still counts as under way, so a listener that calls changeScene during
    // the dispatch has it dropped.
    m_engine.events().dispatch(RuntimeEvent{kOrganizeImagesEvent, {}});
    m_isChangingScene = false;
    // A pop-up opened during the effect still needs the shield below it.
    setShield(isPopUpOpen());
}

bool Stagehand::isPopUpOpen() const { return state(Slot::Popup).screen != nullptr; }

bool Stagehand::openPopUp(SceneName name, std::optional<PopupClose> onClose)
{
    return openPopUp(SceneParams{}, name, std::move(onClose));
}

// The name of the current or incoming screen is refused, because the discard below would take the
// module from under that screen. A second pop-up is a reported error and stops the manager.
bool Stagehand::openPopUp(const SceneParams& params, SceneName name, std::optional<PopupClose> onClose)
{
    if (m_stopped)
        return false;
    if (name == kNoScene || name == getCurrScene() || (m_isChangingScene && name == m_target))
        return false;
    if (isPopUpOpen()) {
        reportError("Could not load more then 1 popup.");
        return false;
    }
    if (!emptySlot(Slot::Popup))
        return false;
    // closePopUp leaves the module loaded, so without this a reopened pop-up would get its old
    // state.
    if (!discardModule(name))
        return false;
    if (!loadInto(Slot::Popup, name, params))
        return false;
    m_popupClose.clear();
    if (onClose)
        m_popupClose.add(onClose->owner, std::move(onClose->call));
    setShield(true);
    return true;
}

bool Stagehand::closePopUp()
{
    if (!isPopUpOpen())
        return true;
    if (!emptySlot(Slot::Popup))
        return true;
    setShield(m_isChangingScene);
    // The slot is empty and the callback already taken out, so the callback may open the next
    // pop-up itself.
    if (auto onClose = m_popupClose.takeFirst(); onClose && *onClose)
        (*onClose)();
    return true;
}

std::ostream& Stagehand::console() const { return m_options.console ? *m_options.console : std::cout; }

// Only the first error is told; setting the flag at once silences any that follow. With showDebug
// the console lines and onFatal wait for the alert's answer, so the closure holds copies of the
// texts; otherwise they run before this returns.
void Stagehand::reportError(const std::string& text, const std::string& detail)
{
    if (m_stopped)
        return;
    m_stopped = true;
    std::string message = "Stagehand ERROR: " + text;
    auto finish = [this, message, detail] {
        console() << kDashes << '\n' << message << '\n';
        if (!detail.empty())
            console() << detail << '\n';
        console() << kDashes << std::endl;
        if (m_options.onFatal)
            m_options.onFatal();
    };
    if (!m_options.showDebug) {
        finish();
        return;
    }
    m_alerts.show(*this, "Stagehand Class - ERROR", message, {"OK"}, [finish](AlertResult) { finish(); });
}

} // namespace wk
