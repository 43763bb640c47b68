#pragma once

#include "platform/core/Animator.hpp"
#include "platform/core/Events.hpp"
#include "platform/core/Lifetime.hpp"
#include "platform/core/OwnerBound.hpp"
#include "platform/core/Timers.hpp"
#include "platform/display/DisplayConfig.hpp"
#include "platform/display/FontLibrary.hpp"
#include "platform/display/Group.hpp"
#include "platform/display/ImageLibrary.hpp"
#include "platform/engine/PostedWork.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace wk {

class InputDispatcher;
class Renderer;
class Transport;

// Virtual: time moves only through advance()/runUntil(), for tests, a frame every kFrameMs. Real: the wall
// clock; run() draws up to 60 frames a second while something moves and sleeps while nothing does.
enum class ClockMode { Virtual, Real };

struct EngineConfig {
    ClockMode clock = ClockMode::Virtual;
    DisplayConfig display;
    AssetFolders folders;
};

// The one event thread's world: the stage and overlay, the clock, timers, transitions, runtime events,
// input, the network transport and the renderer. Each frame takes input and work posted from other threads,
// delivers network completions, fires due timers, steps transitions, runs deferred work and draws, when
// what it would draw has changed.
class Engine {
public:
    static constexpr double kFrameMs = 1000.0 / 60.0;

    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The app's display list. Screens live here.
    Group& stage() { return *m_stage; }
    // Native controls (alerts, keyboard, sheets) drawn above the stage and hit first.
    Group& overlay() { return *m_overlay; }
    const DisplayConfig& display() const { return m_config.display; }
    DisplayConfig& display() { return m_config.display; }
    FontLibrary& fonts() { return *m_fonts; }
    ImageLibrary& images() { return *m_images; }
    Timers& timers() { return m_timers; }
    Animator& animator() { return m_animator; }
    Events& events() { return m_events; }
    InputDispatcher& input() { return *m_input; }
    Transport& transport();
    void setTransport(std::unique_ptr<Transport> transport);
    Renderer* renderer() { return m_renderer.get(); }
    void setRenderer(std::unique_ptr<Renderer> renderer);
    // Owner of work that lives as long as the app.
    Owner& scope() { return m_scope; }

    ClockMode clockMode() const { return m_config.clock; }
    double now() const { return m_now; }
    // Frames the renderer has drawn; a frame that would show what the last one showed is not drawn.
    std::uint64_t framesDrawn() const { return m_framesDrawn; }
    // When run() would next wake by itself: the next frame while something moves or a transfer runs, else
    // the next awake timer; none when only input can bring new work (an idle screen costs nothing).
    std::optional<double> nextWakeMs() const;

    // Runs `work` after the current event, unless `owner` is destroyed first.
    void defer(Owner& owner, std::function<void()> work);
    // Runs `work` once the next frame drawn has been presented, unless `owner` is destroyed first.
    void afterNextFrame(Owner& owner, std::function<void()> work);
    // For other threads: what they post runs on this thread at the next frame, waking the loop's sleep.
    WorkPoster poster() const { return WorkPoster(m_posted); }

    using ActivityId = std::uint64_t;
    // Work under way that no transition or request shows, such as a scene change or a glide: `isActive` is
    // asked while `owner` lives and until the probe is removed.
    ActivityId addActivity(Owner& owner, std::function<bool()> isActive);
    void removeActivity(ActivityId id);
    // Nothing under way: no transition running, no request or download pending, no activity active. Timers
    // may still be set: a repeating one (a spinner, a hint) never ends on its own.
    bool isIdle();
    // Destroys `object` after the current event: for what a running callback belongs to, such as the
    // panel whose button was tapped or the screen a pop-up's close button sits on.
    template<typename T>
    void destroyLater(std::unique_ptr<T> object)
    {
        if (object)
            m_doomed.push_back(Doomed(object.release(), [](void* doomed) { delete static_cast<T*>(doomed); }));
    }

    // One frame at the current time (the real clock is read first).
    void frame();
    // Draws the display list as it stands, without stepping time: for the moment before a call that
    // holds the event thread.
    void present();
    // Virtual clock: frames every kFrameMs, the last one landing exactly on now + ms.
    void advance(double ms);
    // Runs frames until `done` holds or limitMs have passed; false when the limit came first.
    bool runUntil(const std::function<bool()>& done, double limitMs);
    // Real clock: frames until quit() or the window closes, at the display's rate while anything moves or
    // a transfer runs; otherwise asleep until input or the next timer. Returns the exit code.
    int run();
    void quit(int exitCode = 0);
    bool isQuitting() const { return m_quitting; }
    int exitCode() const { return m_exitCode; }

private:
    void stepTo(double nowMs);
    void runDeferred();
    void runPosted();
    void drawIfChanged();
    // Something runs that wants the next frame: a transition, a transfer, deferred or posted work.
    bool isMoving() const;
    void waitForWork(double frameStartMs);
    // Real clock: delivers transfers' completions as they come until endMs or none is left running.
    void waitOnTransfersUntil(double endMs);
    double readRealClock() const;

    EngineConfig m_config;
    std::unique_ptr<FontLibrary> m_fonts;
    std::unique_ptr<ImageLibrary> m_images;
    Timers m_timers;
    Animator m_animator;
    Events m_events;
    std::unique_ptr<Group> m_stage;
    std::unique_ptr<Group> m_overlay;
    std::unique_ptr<InputDispatcher> m_input;
    std::unique_ptr<Transport> m_transport;
    std::unique_ptr<Renderer> m_renderer;
    using Doomed = std::unique_ptr<void, void (*)(void*)>;

    std::shared_ptr<PostedWork> m_posted = std::make_shared<PostedWork>();
    Owner m_scope;
    OwnerBound<std::function<void()>> m_deferred;
    OwnerBound<std::function<void()>> m_afterFrame;
    OwnerBound<std::function<bool()>> m_activities;
    std::vector<Doomed> m_doomed;
    std::chrono::steady_clock::time_point m_realStart;
    double m_now = 0;
    // The fingerprint of the last drawn frame; none before the renderer's first.
    std::optional<std::uint64_t> m_drawn;
    std::uint64_t m_framesDrawn = 0;
    bool m_quitting = false;
    int m_exitCode = 0;
};

} // namespace wk
