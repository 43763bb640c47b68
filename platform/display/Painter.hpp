#pragma once

#include "platform/display/Geometry.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace wk {

struct FontSpec;

// The drawing operations the display list needs, in stage points; the renderer maps them to pixels.
class Painter {
public:
    virtual ~Painter() = default;

    virtual void fillRect(const Box& box, Color color) = 0;
    virtual void fillGradient(const Box& box, Color top, Color bottom) = 0;
    virtual void strokeRect(const Box& box, Color color, float width) = 0;
    // source is a part of the picture in its own pixels (sprite sheets); the whole picture when omitted.
    virtual void drawImage(const std::filesystem::path& file, const Box& box, float alpha,
                           std::optional<Box> source = std::nullopt) = 0;
    // One line of text whose top-left corner is at `origin`, scaled by the box transform's factor.
    virtual void drawText(const FontSpec& font, const std::string& line, Point origin, Point scale, Color color) = 0;
    virtual void setClip(const Box& box) = 0;
};

} // namespace wk
