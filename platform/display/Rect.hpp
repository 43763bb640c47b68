#pragma once

#include "platform/display/DisplayObject.hpp"

#include <optional>

namespace wk {

struct Gradient {
    Color top;
    Color bottom;
};

// A filled rectangle: a plain colour or a vertical gradient, with an optional stroke.
class Rect : public DisplayObject {
public:
    Rect(float w, float h, Color fillColor = {})
        : width(w)
        , height(h)
        , fill(fillColor)
    {
    }

    float width;
    float height;
    Color fill;
    std::optional<Gradient> gradient;
    std::optional<Color> strokeColor;
    float strokeWidth = 1;

    Size size() const override { return {width, height}; }
    void draw(Painter& painter, const DrawState& state) const override;
};

} // namespace wk
