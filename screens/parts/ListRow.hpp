#pragma once

#include "platform/display/Group.hpp"
#include "platform/widgets/TableView.hpp"

namespace wk {

class Engine;
class Image;

// A list row that answers a finger with the blue highlight: on press it lights up, on release or tap it
// shows the highlight again and goes back to its normal look 100 ms later; a press that turns into a
// scroll goes dark at once.
class ListRow : public Group {
public:
    static constexpr double kRestoreMs = 100;

    ListRow(Engine& engine, Size size);

    // `restoreMs`: how long the highlight stays after the finger lifts.
    void feedback(RowPhase phase, double restoreMs = kRestoreMs);

    // The ListRow inside a table row's group, if it holds one.
    static ListRow* in(Group& tableRow);

protected:
    // Subclasses change their own colours with the highlight.
    virtual void highlightChanged(bool) {}

private:
    void setHighlighted(bool highlighted);

    Engine& m_engine;
    Image* m_highlight = nullptr;
};

} // namespace wk
