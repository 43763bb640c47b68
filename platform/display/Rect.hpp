#pragma once

#include "platform/display/DisplayObject.hpp"

#include <optional>

namespace wk {

struct Gradient {
    Color top;
    Color bottom;
};

// A filled rectangle: a plain colour or a vertical gradient, with an optional stroke, and corners that
// may be rounded (the panels, keys and sheets of the native controls).
class Rect : public DisplayObject {
public:
    Rect(float w, float h, Color fillColor = {})
        : width(w)
        , height(h)
        , fill(fillColor)
    {}
    Rect(float w, float h, float radius, Color fillColor)
        : width(w)
        , height(h)
        , cornerRadius(radius)
        , fill(fillColor)
    {}

    float width;
    float height;
    float cornerRadius = 0;
    Color fill;
    std::optional<Gradient> gradient;
    std::optional<Color> strokeColor;
    float strokeWidth = 1;

    Size size() const override { return {width, height}; }
    void draw(Painter& painter, const DrawState& state) const override;

protected:
    void addOwnDrawnState(DrawnState& state) const override;

private:
    void drawRounded(Painter& painter, const DrawState& state) const;
};

} // namespace wk
