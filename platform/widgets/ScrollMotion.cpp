/*
 * Moves one scroll offset through four modes: rest, dragging, fling and easing. A drag follows the
 * finger without a timer, while flings and easings share one repeating timer whose tick() advances
 * the current mode until stop() cancels it. Each change of the offset goes through set(), which
 * passes it to the apply callback. Starting an easing or grabbing the content first stops what was
 * running.
 */
#include "platform/widgets/ScrollMotion.hpp"

#include "platform/core/Easing.hpp"
#include "platform/engine/Engine.hpp"

#include <algorithm>
#include <cmath>

namespace wk {
namespace {

// Friction per millisecond in range, and the much stronger drag once the content is past an end.
constexpr float kFriction = 0.9975f;
constexpr float kOvershootFriction = 0.95f;
constexpr float kRestVelocity = 0.01f;
constexpr float kMinFlingVelocity = 0.05f;
constexpr float kMaxVelocity = 8;
constexpr float kMaxOvershoot = 80;
constexpr float kRubberBand = 0.5f;
// Serves twice: how far back drag() keeps samples, and how long a finger may pause before
// release() throws nothing.
constexpr double kVelocityWindowMs = 100;

} // namespace

ScrollMotion::ScrollMotion(Engine& engine, Owner& owner, std::function<void(float)> apply)
    : m_engine(engine)
    , m_owner(owner)
    , m_apply(std::move(apply))
    , m_activity(engine.addActivity(owner, [this] { return isMoving() && m_mode != Mode::Dragging; }))
{}

ScrollMotion::~ScrollMotion()
{
    // The timer's callback captures this, so it must not outlive the motion.
    stop();
    m_engine.removeActivity(m_activity);
}

float ScrollMotion::clamp(float offset) const { return std::clamp(offset, 0.0f, m_max); }

void ScrollMotion::set(float offset)
{
    m_offset = offset;
    m_apply(offset);
}

void ScrollMotion::setMaxOffset(float max)
{
    m_max = std::max(0.0f, max);
    // Only a resting list is corrected here; a drag or a fling meets the new limit in release() or
    // tick().
    if (m_mode == Mode::Rest && clamp(m_offset) != m_offset)
        set(clamp(m_offset));
}

void ScrollMotion::stop()
{
    if (m_timer)
        m_engine.timers().cancel(m_timer);
    m_timer = 0;
    m_mode = Mode::Rest;
}

void ScrollMotion::grab(float fingerY)
{
    stop();
    m_mode = Mode::Dragging;
    m_grabFinger = fingerY;
    m_grabOffset = m_offset;
    m_samples.clear();
    m_samples.push_back({m_engine.now(), fingerY});
}

void ScrollMotion::drag(float fingerY)
{
    if (m_mode != Mode::Dragging)
        return;
    double now = m_engine.now();
    m_samples.push_back({now, fingerY});
    // Two samples stay however old they are, so release() still has a pair to measure.
    while (m_samples.size() > 2 && now - m_samples.front().timeMs > kVelocityWindowMs)
        m_samples.pop_front();
    // Counted from the grab, not from the last move, so the half-speed pull does not compound.
    // Grabbed at offset 10 and pulled down 50, the list wants -40 and is set to -20.
    float wanted = m_grabOffset + (m_grabFinger - fingerY);
    // Past an end the content follows the finger at half speed, like a rubber band.
    float bounded = clamp(wanted);
    set(bounded + (wanted - bounded) * kRubberBand);
}

void ScrollMotion::release()
{
    if (m_mode != Mode::Dragging)
        return;
    m_mode = Mode::Rest;
    // Positive when the finger moved up: 30 points in 60 ms give 0.5 points per ms.
    float velocity = 0;
    if (m_samples.size() >= 2) {
        const Sample& first = m_samples.front();
        const Sample& last = m_samples.back();
        double span = last.timeMs - first.timeMs;
        // A finger that stopped before lifting throws nothing.
        if (span > 0 && m_engine.now() - last.timeMs < kVelocityWindowMs)
            velocity = static_cast<float>((first.fingerY - last.fingerY) / span);
    }
    // Returning into range comes before any throw, so a list let go past an end never flings.
    if (clamp(m_offset) != m_offset) {
        easeTo(clamp(m_offset), kBounceMs);
    } else if (std::abs(velocity) >= kMinFlingVelocity) {
        m_velocity = std::clamp(velocity, -kMaxVelocity, kMaxVelocity);
        m_mode = Mode::Fling;
        startTicking();
    }
}

void ScrollMotion::wheel(float points)
{
    if (m_mode == Mode::Dragging)
        return;
    // A fling of velocity v coasts v / -ln(friction) points before friction stops it.
    float velocity = points * -std::log(kFriction);
    // A turn of 100 points asks for about 0.25 points per ms, and quick turns add up as far as the
    // clamp.
    m_velocity = std::clamp((m_mode == Mode::Fling ? m_velocity : 0) + velocity, -kMaxVelocity, kMaxVelocity);
    if (m_mode != Mode::Fling)
        stop();
    m_mode = Mode::Fling;
    startTicking();
}

void ScrollMotion::scrollTo(float target, Animate animate, double durationMs)
{
    stop();
    target = clamp(target);
    if (animate == Animate::No || durationMs <= 0) {
        set(target);
        return;
    }
    easeTo(target, durationMs);
}

void ScrollMotion::easeTo(float target, double durationMs)
{
    stop();
    m_mode = Mode::Easing;
    m_easeFrom = m_offset;
    m_easeTo = target;
    m_easeStart = m_engine.now();
    m_easeMs = durationMs;
    startTicking();
}

void ScrollMotion::startTicking()
{
    // Reset at each start, so the first tick does not count time that passed before this motion.
    m_lastTick = m_engine.now();
    if (!m_timer)
        m_timer = m_engine.timers().every(m_owner, Engine::kFrameMs, Timers::kEndless, [this] { tick(); });
}

void ScrollMotion::tick()
{
    double now = m_engine.now();
    double dt = now - m_lastTick;
    m_lastTick = now;
    if (m_mode == Mode::Easing) {
        double t = m_easeMs > 0 ? std::min(1.0, (now - m_easeStart) / m_easeMs) : 1.0;
        set(m_easeFrom + (m_easeTo - m_easeFrom) * ease(Easing::OutQuad, static_cast<float>(t)));
        if (t >= 1)
            stop();
        return;
    }
    if (m_mode != Mode::Fling) {
        stop();
        return;
    }
    float next = m_offset + m_velocity * static_cast<float>(dt);
    bool past = clamp(next) != next;
    // Friction is raised to the elapsed milliseconds, so slowing does not depend on the tick rate:
    // 16 ms leave about 96% of the velocity in range and 44% past an end.
    m_velocity *= std::pow(past ? kOvershootFriction : kFriction, static_cast<float>(dt));
    set(next);
    if (past) {
        // Past an end the fling becomes a bounce once it is more than 80 points out or has nearly
        // stopped.
        if (std::abs(next - clamp(next)) > kMaxOvershoot || std::abs(m_velocity) < kMinFlingVelocity)
            easeTo(clamp(next), kBounceMs);
    } else if (std::abs(m_velocity) < kRestVelocity) {
        stop();
    }
}

} // namespace wk
