/*
 * Moves properties of targets towards set values as time is stepped. Starting a transition stores
 * its channels and start time in m_running, bound to the target; each step writes interpolated
 * values and then completes what has ended. Finishing and cancelling both go through take, which
 * removes the entry and unbinds its completion owner. Start times count from m_now, the time last
 * given to the animator.
 */
#include "platform/core/Animator.hpp"

namespace wk {
namespace {

void addChannel(std::vector<Property>& out, const std::optional<float>& value, Property property)
{
    if (value)
        out.push_back(property);
}

// The optional is read unchecked, so ask only for properties that addChannel has listed from the
// same spec.
float targetOf(const TransitionSpec& wanted, Property property)
{
    switch (property) {
    case Property::X: return *wanted.x;
    case Property::Y: return *wanted.y;
    case Property::XScale: return *wanted.xScale;
    case Property::YScale: return *wanted.yScale;
    case Property::Alpha: return *wanted.alpha;
    }
    return 0;
}

} // namespace

Animator::Animator()
    : m_running([](TransitionId, Transition& transition) { release(transition); })
{}

Animator::~Animator()
{
    // A completion owner may outlive the animator, and its canceller captures this, so it must be
    // unbound here.
    for (auto& [id, slot] : m_running)
        release(slot.entry);
}

void Animator::release(Transition& transition)
{
    if (transition.completionOwner)
        transition.completionOwner->unbind(transition.completionBinding);
    transition.completionOwner = nullptr;
}

std::optional<Animator::Transition> Animator::take(TransitionId id)
{
    auto transition = m_running.take(id);
    if (transition)
        release(*transition);
    return transition;
}

TransitionId Animator::start(Owner& completionOwner, Animatable& target, TransitionSpec wanted)
{
    TransitionId id = start(target, std::move(wanted));
    Transition* transition = m_running.find(id);
    transition->completionOwner = &completionOwner;
    // When the owner is destroyed this removes the transition and drops its completion uncalled.
    // The unbind inside take is harmless then, since cancelBound has already moved the cancellers
    // out of the owner's set.
    transition->completionBinding = completionOwner.bind([this, id] { take(id); });
    return id;
}

TransitionId Animator::start(Animatable& target, TransitionSpec wanted)
{
    std::vector<Property> properties;
    addChannel(properties, wanted.x, Property::X);
    addChannel(properties, wanted.y, Property::Y);
    addChannel(properties, wanted.xScale, Property::XScale);
    addChannel(properties, wanted.yScale, Property::YScale);
    addChannel(properties, wanted.alpha, Property::Alpha);

    Transition transition;
    transition.target = &target;
    for (auto property : properties)
        transition.channels.push_back({property, 0, targetOf(wanted, property)});
    transition.startMs = m_now + wanted.delayMs;
    transition.durationMs = wanted.durationMs;
    transition.easing = wanted.easing;
    transition.onComplete = std::move(wanted.onComplete);

    return m_running.add(target, std::move(transition));
}

void Animator::cancel(TransitionId id) { take(id); }

void Animator::cancelAll(Animatable& target)
{
    // Ids are gathered first because take removes entries from the container being walked.
    std::vector<TransitionId> doomed;
    for (const auto& [id, slot] : m_running)
        if (slot.entry.target == &target)
            doomed.push_back(id);
    for (auto id : doomed)
        take(id);
}

void Animator::step(double nowMs)
{
    m_now = nowMs;
    std::vector<TransitionId> finished;
    for (auto& [id, slot] : m_running) {
        Transition& transition = slot.entry;
        if (nowMs < transition.startMs)
            continue;
        // Start values are read when the delay has passed, so chained motions start where the last one ended.
        if (!transition.begun) {
            for (auto& channel : transition.channels)
                channel.from = transition.target->property(channel.property);
            transition.begun = true;
        }
        double elapsed = nowMs - transition.startMs;
        // A duration of 0 or less ends at once and avoids the division. Started at 1200 for 400
        // ms, a step at 1300 gives 0.25, so a linear move from 10 to 30 stands at 15. Past 1, ease
        // clamps, so a late step still lands on the target value.
        float progress = transition.durationMs <= 0 ? 1.0f : static_cast<float>(elapsed / transition.durationMs);
        float eased = ease(transition.easing, progress);
        for (auto& channel : transition.channels)
            transition.target->setProperty(channel.property, channel.from + (channel.to - channel.from) * eased);
        if (progress >= 1.0f)
            finished.push_back(id);
    }
    // Completions wait until the walk is over, since they may start or cancel transitions. Each
    // entry is taken out before its completion runs.
    for (auto id : finished) {
        // An earlier completion may have cancelled it.
        if (auto done = take(id); done && done->onComplete)
            done->onComplete();
    }
}

} // namespace wk
