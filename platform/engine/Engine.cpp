#include "platform/engine/Engine.hpp"

#include "platform/display/DrawnState.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/net/Transport.hpp"
#include "platform/render/Renderer.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <thread>

namespace wk {
namespace {

// Until the app sets one, requests fail at once, as on a device without a network stack.
class NoTransport final : public Transport {
public:
    RequestId send(Owner&, HttpRequest, Completion) override { return 0; }
    RequestId download(Owner&, HttpRequest, std::filesystem::path, Completion) override { return 0; }
    void cancel(RequestId) override {}
    std::size_t pendingCount() const override { return 0; }
    void poll(double) override {}
    std::optional<HttpResponse> blockingGet(const std::string&, int) override { return std::nullopt; }
};

// Without a window only posted work can come; the loop waits for it in long steps rather than handing an
// endless duration to the clock.
constexpr double kLongestNapMs = 60'000;

} // namespace

Engine::Engine(EngineConfig config)
    : m_config(std::move(config))
    , m_fonts(std::make_unique<FontLibrary>(m_config.display.windowScale))
    , m_images(std::make_unique<ImageLibrary>(m_config.folders, m_config.display.windowScale))
    , m_stage(std::make_unique<Group>())
    , m_overlay(std::make_unique<Group>())
    , m_input(std::make_unique<InputDispatcher>(std::vector<Group*>{m_overlay.get(), m_stage.get()},
                                                [this] { return m_now; }))
    , m_transport(std::make_unique<NoTransport>())
    , m_realStart(std::chrono::steady_clock::now())
{
    m_stage->y = m_config.display.stageOffsetY;
    m_input->setScreen(Box{0, 0, m_config.display.contentWidth, m_config.display.contentHeight});
}

Engine::~Engine()
{
    m_posted->close();
    // Screens go first: their destructors, and the alerts and sheets their going closes, still use the
    // overlay, timers, input and transport.
    m_stage.reset();
    m_overlay.reset();
    m_deferred.clear();
    m_afterFrame.clear();
    m_doomed.clear();
}

Transport& Engine::transport() { return *m_transport; }

void Engine::setTransport(std::unique_ptr<Transport> transport)
{
    assert(transport);
    m_transport = std::move(transport);
}

void Engine::setRenderer(std::unique_ptr<Renderer> renderer)
{
    // The old renderer stops being woken before it goes.
    m_posted->setWaker(nullptr);
    m_renderer = std::move(renderer);
    m_drawn.reset();
    if (Renderer* woken = m_renderer.get())
        m_posted->setWaker([woken] { woken->wake(); });
}

void Engine::defer(Owner& owner, std::function<void()> work) { m_deferred.add(owner, std::move(work)); }

void Engine::afterNextFrame(Owner& owner, std::function<void()> work) { m_afterFrame.add(owner, std::move(work)); }

Engine::ActivityId Engine::addActivity(Owner& owner, std::function<bool()> isActive)
{
    return m_activities.add(owner, std::move(isActive));
}

void Engine::removeActivity(ActivityId id) { m_activities.remove(id); }

bool Engine::isIdle()
{
    if (m_animator.runningCount() > 0 || m_transport->pendingCount() > 0)
        return false;
    for (const auto& [id, slot] : m_activities)
        if (slot.entry())
            return false;
    return true;
}

void Engine::runDeferred()
{
    // Work first, then what is doomed; either may bring more of both.
    for (;;) {
        if (auto work = m_deferred.takeFirst()) {
            (*work)();
        } else if (!m_doomed.empty()) {
            auto doomed = std::move(m_doomed);
            m_doomed.clear();
        } else {
            return;
        }
    }
}

void Engine::runPosted()
{
    for (auto& work : m_posted->take())
        work();
}

double Engine::readRealClock() const
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_realStart).count();
}

void Engine::stepTo(double nowMs)
{
    m_now = nowMs;
    m_timers.setNow(nowMs);
    m_animator.setNow(nowMs);
    if (m_renderer && !m_renderer->pumpEvents(*m_input))
        quit(0);
    runPosted();
    runDeferred();
    m_transport->poll(nowMs);
    runDeferred();
    m_timers.fireDue(nowMs);
    runDeferred();
    m_animator.step(nowMs);
    runDeferred();
    drawIfChanged();
}

void Engine::drawIfChanged()
{
    if (!m_renderer)
        return;
    DrawnState state;
    m_stage->addDrawnState(state);
    m_overlay->addDrawnState(state);
    state.add(static_cast<std::uint64_t>(m_config.display.statusBar));
    state.add(static_cast<std::uint64_t>(m_images->generation()));
    if (m_drawn == state.value())
        return;
    m_renderer->render(*m_stage, *m_overlay);
    m_drawn = state.value();
    ++m_framesDrawn;
    // Work added by this work waits for the frame after.
    std::vector<OwnerBound<std::function<void()>>::Id> due;
    for (const auto& [id, slot] : m_afterFrame)
        due.push_back(id);
    for (auto id : due)
        if (auto work = m_afterFrame.take(id))
            (*work)();
}

void Engine::frame() { stepTo(m_config.clock == ClockMode::Real ? readRealClock() : m_now); }

void Engine::present()
{
    if (!m_renderer)
        return;
    if (!m_renderer->pumpEvents(*m_input))
        quit(0);
    drawIfChanged();
}

void Engine::advance(double ms)
{
    assert(m_config.clock == ClockMode::Virtual);
    double end = m_now + ms;
    while (m_now + kFrameMs < end && !m_quitting)
        stepTo(m_now + kFrameMs);
    stepTo(end);
}

bool Engine::runUntil(const std::function<bool()>& done, double limitMs)
{
    // Compared against the end time itself: (start + limit) - start can come out just below limit.
    double end = m_now + limitMs;
    while (!done()) {
        if (m_quitting || m_now >= end)
            return false;
        if (m_config.clock == ClockMode::Virtual) {
            stepTo(std::min(m_now + kFrameMs, end));
        } else {
            double frameStart = readRealClock();
            frame();
            if (m_transport->pendingCount() > 0)
                waitOnTransfersUntil(frameStart + kFrameMs);
            double early = frameStart + kFrameMs - readRealClock();
            if (early > 0)
                std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(early));
        }
    }
    return true;
}

int Engine::run()
{
    while (!m_quitting) {
        double frameStart = readRealClock();
        frame();
        if (!m_quitting)
            waitForWork(frameStart);
    }
    return m_exitCode;
}

bool Engine::isMoving() const
{
    return m_animator.runningCount() > 0 || m_transport->pendingCount() > 0 || !m_deferred.empty() ||
        !m_doomed.empty() || !m_posted->empty();
}

std::optional<double> Engine::nextWakeMs() const
{
    if (isMoving())
        return m_now + 1000.0 / m_config.display.framesPerSecond;
    return m_timers.nextDueMs();
}

void Engine::waitOnTransfersUntil(double endMs)
{
    // A chain of requests (one answer sending the next) moves on as each answer lands, not once a frame.
    while (m_transport->pendingCount() > 0 && !m_quitting) {
        double left = endMs - readRealClock();
        if (left <= 0)
            return;
        m_transport->waitForActivity(left);
        m_now = std::max(m_now, readRealClock());
        m_timers.setNow(m_now);
        m_animator.setNow(m_now);
        m_transport->poll(m_now);
        runDeferred();
    }
}

void Engine::waitForWork(double frameStartMs)
{
    double nextFrame = frameStartMs + 1000.0 / m_config.display.framesPerSecond;
    // Input waits for the next frame while a transfer runs, as it would for the frame being drawn.
    if (m_transport->pendingCount() > 0)
        waitOnTransfersUntil(nextFrame);
    // Every piece of work announces itself (a timer, a transition, a transfer, input), so with none of
    // them due the loop sleeps until input comes.
    double wake = isMoving() ? nextFrame : m_timers.nextDueMs().value_or(HUGE_VAL);
    double timeout = wake - readRealClock();
    // Work posted from another thread ends either wait at once.
    if (timeout > 0 && !(m_renderer && m_renderer->waitForInput(timeout)))
        m_posted->waitFor(std::min(timeout, kLongestNapMs));
    // Input wakes the loop at once, but frames still come no faster than the display's rate.
    double early = nextFrame - readRealClock();
    if (early > 0)
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(early));
}

void Engine::quit(int exitCode)
{
    if (!m_quitting)
        m_exitCode = exitCode;
    m_quitting = true;
}

} // namespace wk
