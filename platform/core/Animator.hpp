#pragma once

#include "platform/core/Easing.hpp"
#include "platform/core/OwnerBound.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace wk {

enum class Property { X, Y, XScale, YScale, Alpha };

// Something whose properties a transition can move; display objects are the usual kind.
class Animatable : public Owner {
public:
    virtual float property(Property which) const = 0;
    virtual void setProperty(Property which, float value) = 0;
};

// What a transition does: move some properties to target values over a duration, after a delay.
struct TransitionSpec {
    std::optional<float> x, y, xScale, yScale, alpha;
    double durationMs = 500;
    double delayMs = 0;
    Easing easing = Easing::Linear;
    std::function<void()> onComplete;
};

using TransitionId = std::uint64_t;

// Runs transitions, stepped once a frame by the engine. A transition lives as long as its target.
class Animator {
public:
    Animator();
    ~Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    TransitionId start(Animatable& target, TransitionSpec wanted);
    // For a completion that captures something besides the target: the transition also goes, unfinished
    // and without its completion, when `completionOwner` is destroyed first.
    TransitionId start(Owner& completionOwner, Animatable& target, TransitionSpec wanted);
    void cancel(TransitionId id);
    // Cancels every transition of one target, as a new motion of a whole layer does.
    void cancelAll(Animatable& target);
    bool isRunning(TransitionId id) const { return m_running.contains(id); }
    std::size_t runningCount() const { return m_running.size(); }

    void setNow(double nowMs) { m_now = nowMs; }
    // Moves every transition to its state at nowMs; those that have reached their end complete,
    // in the order they were started.
    void step(double nowMs);

private:
    struct Channel {
        Property property;
        float from;
        float to;
    };
    struct Transition {
        Animatable* target;
        std::vector<Channel> channels;
        double startMs;
        double durationMs;
        Easing easing;
        bool begun = false;
        std::function<void()> onComplete;
        Owner* completionOwner = nullptr;
        Owner::BindingKey completionBinding = 0;
    };

    // Unbinds the completion's owner of a transition that has ended, one way or another.
    static void release(Transition& transition);
    std::optional<Transition> take(TransitionId id);

    OwnerBound<Transition> m_running;
    double m_now = 0;
};

} // namespace wk
