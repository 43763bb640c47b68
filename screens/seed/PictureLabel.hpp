#pragma once

#include "platform/display/Group.hpp"
#include "platform/display/Text.hpp"

#include <string>

namespace wk {

class Engine;
class Rect;

// A small label over a screenshot of the seed page: the text with a black copy one point lower as its shadow, on
// a dark translucent pill, so that it reads over snow as well as over water. It keeps a corner of itself at a
// point: `anchor` (0 or 1 on each axis) names which one.
class PictureLabel : public Group {
public:
    struct Look {
        TextStyle text;
        Color shadow;
    };

    PictureLabel(Engine& engine, Look look, Point corner, Point anchor);

    void setText(std::string text);

private:
    void fit();

    Rect* m_pill = nullptr;
    Text* m_shadow = nullptr;
    Text* m_text = nullptr;
    Point m_corner;
    Point m_anchor;
};

} // namespace wk
