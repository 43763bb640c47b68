/*
 * Small value types for positions, sizes, boxes, colours and the scale-and-shift mapping between
 * nested coordinate systems. Y grows downwards, so a box's bottom is its y plus its height.
 * Transform::then chains an outer mapping with an inner one, apply carries points and boxes
 * outwards, and invert carries a point back in.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace wk {

struct Point {
    float x = 0;
    float y = 0;
};

struct Size {
    float width = 0;
    float height = 0;
};

// An axis-aligned box; display objects only translate and scale, so boxes stay boxes.
struct Box {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    float right() const { return x + width; }
    float bottom() const { return y + height; }
    // The right and bottom edges are outside, so of two boxes side by side only one contains a
    // point on their shared edge.
    bool contains(Point p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }
    bool isEmpty() const { return width <= 0 || height <= 0; }

    Box intersected(const Box& other) const
    {
        float left = std::max(x, other.x);
        float top = std::max(y, other.y);
        float r = std::min(right(), other.right());
        float b = std::min(bottom(), other.bottom());
        // Boxes that do not meet give a zero size instead of a negative one: spans 0 to 10 and 20
        // to 30 give left 20 and width 0.
        return {left, top, std::max(0.0f, r - left), std::max(0.0f, b - top)};
    }

    Box united(const Box& other) const
    {
        // Empty boxes are ignored, so a default Box can start a running union without pulling it
        // towards the origin.
        if (isEmpty())
            return other;
        if (other.isEmpty())
            return *this;
        float left = std::min(x, other.x);
        float top = std::min(y, other.y);
        return {left, top, std::max(right(), other.right()) - left, std::max(bottom(), other.bottom()) - top};
    }
};

struct Color {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;

    static constexpr Color rgb(std::uint32_t hex, std::uint8_t alpha = 255)
    {
        return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
                static_cast<std::uint8_t>(hex), alpha};
    }
    bool operator==(const Color&) const = default;
};

// Scale then translate: what a chain of display objects does to a point.
struct Transform {
    float scaleX = 1;
    float scaleY = 1;
    float dx = 0;
    float dy = 0;

    Point apply(Point p) const { return {p.x * scaleX + dx, p.y * scaleY + dy}; }
    Box apply(const Box& b) const
    {
        Point a = apply(Point{b.x, b.y});
        Point c = apply(Point{b.right(), b.bottom()});
        // A negative scale swaps the corners, hence min and abs: x 2 and width 3 under scaleX -1
        // give x -5 and width 3.
        return {std::min(a.x, c.x), std::min(a.y, c.y), std::abs(c.x - a.x), std::abs(c.y - a.y)};
    }
    // The inverse mapping; a zero scale maps everything far away so nothing is hit.
    Point invert(Point p) const
    {
        if (scaleX == 0 || scaleY == 0)
            return {-1e9f, -1e9f};
        return {(p.x - dx) / scaleX, (p.y - dy) / scaleY};
    }
    Transform then(const Transform& inner) const
    {
        // `inner` acts first, so its shift is scaled as well: an outer scale of 2 with dx 10 and
        // an inner dx of 3 give dx 16.
        return {scaleX * inner.scaleX, scaleY * inner.scaleY, dx + inner.dx * scaleX, dy + inner.dy * scaleY};
    }
};

} // namespace wk
