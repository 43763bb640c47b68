#pragma once

#include "platform/core/Lifetime.hpp"
#include "platform/display/Group.hpp"

namespace wk {

// A screen's display group with the optional hooks the scene manager calls; a plain Group has none.
class ScreenGroup : public Group {
public:
    // What the visit's requests, alerts and timers are bound to. The visit ends as soon as a change away from
    // the screen starts, while the screen may still be on show sliding away, so an answer that comes later is
    // dropped. Work started after that (a touch on a screen sliding away) is dropped when the group goes.
    Owner& visit() { return m_visit; }
    void endVisit() { m_visit.end(); }

    // After the group has been taken off the display, when the screen leaves its slot.
    virtual void clean() {}
    // Right after the group has been put into its slot.
    virtual void initVars() {}
    // Book mode: when the page becomes the current one.
    virtual void start() {}

private:
    // One owner for the group's whole life, so a reference to it stays good; ending it drops what it holds.
    class Visit : public Owner {
    public:
        void end() { cancelBound(); }
    };
    Visit m_visit;
};

} // namespace wk
