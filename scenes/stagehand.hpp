#pragma once

#include "platform/core/Lifetime.hpp"
#include "platform/core/OwnerBound.hpp"
#include "platform/display/Input.hpp"
#include "scenes/SceneEffects.hpp"
#include "scenes/SceneName.hpp"
#include "scenes/SceneRegistry.hpp"

#include <array>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wk {

class Alerts;
class DisplayObject;
class Engine;
class Group;
class Rect;
class ScreenGroup;

enum class BookFade { No, Yes };

// One page of book mode: the scene name of its screen and the parameters its newScreen() gets.
struct BookPage {
    SceneName page;
    SceneParams params;
};

struct StagehandOptions {
    // Errors are shown in a native alert before they are written to the console.
    bool showDebug = true;
    // Where error lines go; std::cout when null.
    std::ostream* console = nullptr;
    // Runs after an error has been reported in full: the desktop app quits with a failure code here.
    std::function<void()> onFatal;
};

// The scene manager: loads screen modules by scene name, animates the change from the screen on show to the
// next with a named effect, then removes the old screen and discards its module. Touches are blocked for the
// whole change. Also one pop-up layer and a book mode of swipeable pages. The manager is the owner of its own
// timers, effects and alerts.
class Stagehand : private Owner {
public:
    static constexpr double kDefaultFxTime = 320;
    static constexpr double kDefaultSafeDelay = 50;
    static constexpr const char* kOrganizeImagesEvent = "organizeImages";

    // Runs when the pop-up closes, unless its owner has gone by then.
    struct PopupClose {
        Owner& owner;
        std::function<void()> call;
    };

    // Puts the manager's root group on the stage, above everything already there.
    Stagehand(Engine& engine, Alerts& alerts, const SceneRegistry& registry, bool& organizeImages,
              StagehandOptions options = {});
    ~Stagehand();
    Stagehand(const Stagehand&) = delete;
    Stagehand& operator=(const Stagehand&) = delete;

    // True when the change was started or dropped; false after an error.
    bool changeScene(SceneName name, SceneEffect effect = SceneEffect::None);
    bool changeScene(const SceneParams& params, SceneName name, SceneEffect effect = SceneEffect::None);

    void changeFxTime(double ms);
    void changeSafeDelay(double ms);
    double fxTime() const { return m_fxTime; }
    double safeDelay() const { return m_safeDelay; }

    SceneName getPrevScene() const;
    SceneName getCurrScene() const;
    SceneName getNextScene() const;
    bool isChangingScene() const { return m_isChangingScene; }
    // After any reported error no change is accepted again.
    bool isStopped() const { return m_stopped; }

    // True when opened; false when refused or after an error.
    bool openPopUp(SceneName name, std::optional<PopupClose> onClose = {});
    bool openPopUp(const SceneParams& params, SceneName name, std::optional<PopupClose> onClose = {});
    bool closePopUp();
    bool isPopUpOpen() const;

    void turnToBook();
    void turnToScenes();
    bool isBook() const { return m_book; }
    bool newBookPages(std::vector<BookPage> pages, BookFade fade = BookFade::No);
    // "next" or "prev".
    bool changeBookPage(const std::string& direction);
    // Clamped to the first and last page; the current page's own number slides the pages back.
    bool changeBookPage(int page);
    bool goToPage(int page, BookFade fade = BookFade::No);
    bool goToPage(const SceneParams& params, int page, BookFade fade = BookFade::No);
    const BookPage* getCurrBookPage() const;
    int getCurrBookPageNum() const { return m_bookPage; }
    int getBookPageCount() const { return static_cast<int>(m_bookPages.size()); }

private:
    enum class Slot { Current, Previous, Next, Popup };
    enum class Layer { Current, Previous, Next, Shield, Popup, Effect };
    static constexpr std::size_t kLayerCount = 6;

    struct SlotState {
        SceneName name = kNoScene;
        DisplayObject* screen = nullptr;
        int page = 0;
    };

    Group& layer(Layer which) const { return *m_layers[static_cast<std::size_t>(which)]; }
    static Layer layerFor(Slot slot);
    Group& layerOf(Slot slot) const { return layer(layerFor(slot)); }
    SlotState& state(Slot slot) { return m_slots[static_cast<std::size_t>(slot)]; }
    const SlotState& state(Slot slot) const { return m_slots[static_cast<std::size_t>(slot)]; }
    void placeAtRest(Layer which);
    void restoreLayerOrder();

    void sweepStage(SceneName name, DisplayObject* screen);
    SceneModule* loadModule(SceneName name);
    bool loadInto(Slot slot, SceneName name, const SceneParams& params);
    bool emptySlot(Slot slot);
    void moveSlot(Slot from, Slot to);
    bool discardModule(SceneName name);
    bool isShownInSlot(SceneName name) const;
    bool discardUnshownModules();
    // Frees what discarded modules held. Memory is reclaimed at once in C++, so this stands where a full
    // collection would run: it destroys the discarded module objects, fxTime ms after their discard.
    void collectGarbage();
    void completeChange();
    void setShield(bool shown);
    // The screen in the slot is being left: what its visit started is dropped.
    void endVisit(Slot slot);
    bool startScreen(Slot slot);

    bool onPageTouch(DisplayObject& backing, const TouchEvent& event);
    void placeBookLayers(float offset);
    bool slideBook(int page);
    bool finishBookSlide(int page);
    bool loadBookPage(Slot slot, int page, const SceneParams* params = nullptr);
    bool buildBookAround(int page, const SceneParams* params);
    bool goToPageWith(std::optional<SceneParams> params, int page, BookFade fade);
    bool withBookFade(BookFade fade, std::function<bool()> build);

    void reportError(const std::string& text, const std::string& detail = {});
    std::ostream& console() const;

    Engine& m_engine;
    Alerts& m_alerts;
    const SceneRegistry& m_registry;
    bool& m_organizeImages;
    StagehandOptions m_options;

    WeakRef<Group> m_view;
    std::array<Group*, kLayerCount> m_layers{};
    Rect* m_shield = nullptr;
    std::array<SlotState, 4> m_slots;
    SceneName m_target = kNoScene;
    double m_fxTime = kDefaultFxTime;
    double m_safeDelay = kDefaultSafeDelay;
    bool m_isChangingScene = false;
    bool m_stopped = false;
    OwnerBound<std::function<void()>> m_popupClose;

    bool m_book = false;
    bool m_bookSliding = false;
    // The touch that began on a page and now drags the pages.
    std::optional<int> m_pageDrag;
    std::vector<BookPage> m_bookPages;
    int m_bookPage = 1;

    std::map<SceneName, std::unique_ptr<SceneModule>> m_modules;
    std::vector<std::unique_ptr<SceneModule>> m_discarded;
};

} // namespace wk
