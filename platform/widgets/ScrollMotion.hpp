#pragma once

#include "platform/core/Lifetime.hpp"
#include "platform/core/Timers.hpp"

#include <cstdint>
#include <deque>
#include <functional>

namespace wk {

class Engine;

enum class Animate { No, Yes };

// The vertical motion of a scrolling list on the engine's clock: dragging with a rubber band past the
// ends, momentum after a fling, a bounce back into range, and eased scrolls asked for by code.
// The offset is how far the content has moved up: 0 at the top, maxOffset() at the bottom.
class ScrollMotion {
public:
    static constexpr double kBounceMs = 300;

    ScrollMotion(Engine& engine, Owner& owner, std::function<void(float offset)> apply);
    ~ScrollMotion();
    ScrollMotion(const ScrollMotion&) = delete;
    ScrollMotion& operator=(const ScrollMotion&) = delete;

    float offset() const { return m_offset; }
    float maxOffset() const { return m_max; }
    // A new content height; an offset left out of range at rest is brought back at once.
    void setMaxOffset(float max);
    bool isMoving() const { return m_mode != Mode::Rest; }

    // The finger lands: any motion stops where it is.
    void grab(float fingerY);
    void drag(float fingerY);
    // The finger lifts: the content flings on, or bounces back when it was pulled past an end.
    void release();
    void scrollTo(float target, Animate animate, double durationMs = 400);
    // A turn of the wheel: a fling that coasts about this far in range, adding to one under way, with the
    // same friction and bounce at the ends as a fling after a drag. Ignored while a finger drags.
    void wheel(float points);
    void stop();

private:
    enum class Mode { Rest, Dragging, Fling, Easing };

    void set(float offset);
    void startTicking();
    void tick();
    void easeTo(float target, double durationMs);
    float clamp(float offset) const;

    Engine& m_engine;
    Owner& m_owner;
    std::function<void(float)> m_apply;
    // Tells the engine a glide is under way; removed when the motion goes.
    std::uint64_t m_activity = 0;
    float m_offset = 0;
    float m_max = 0;
    Mode m_mode = Mode::Rest;
    TimerId m_timer = 0;
    double m_lastTick = 0;
    // Dragging
    float m_grabFinger = 0;
    float m_grabOffset = 0;
    struct Sample {
        double timeMs;
        float fingerY;
    };
    std::deque<Sample> m_samples;
    // Fling
    float m_velocity = 0; // points per ms, positive when the offset grows
    // Easing
    float m_easeFrom = 0;
    float m_easeTo = 0;
    double m_easeStart = 0;
    double m_easeMs = 0;
};

} // namespace wk
