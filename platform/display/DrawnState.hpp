#pragma once

#include "platform/display/Geometry.hpp"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace wk {

// A fingerprint of what a frame shows. Display objects add every property their drawing reads, so a
// frame whose fingerprint equals the last drawn one would draw the same picture and can be skipped.
class DrawnState {
public:
    void add(float value) { addBytes(&value, sizeof value); }
    void add(bool value) { addBytes(&value, sizeof value); }
    void add(std::uint64_t value) { addBytes(&value, sizeof value); }
    void add(Color c)
    {
        std::uint8_t bytes[] = {c.r, c.g, c.b, c.a};
        addBytes(bytes, sizeof bytes);
    }
    void add(Size s)
    {
        add(s.width);
        add(s.height);
    }
    void add(Box b)
    {
        add(b.x);
        add(b.y);
        add(b.width);
        add(b.height);
    }
    void add(std::string_view text)
    {
        add(static_cast<std::uint64_t>(text.size()));
        addBytes(text.data(), text.size());
    }
    template<typename T>
    void add(const std::optional<T>& value)
    {
        add(value.has_value());
        if (value)
            add(*value);
    }

    std::uint64_t value() const { return m_hash; }

private:
    // FNV-1a, 64 bits.
    void addBytes(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            m_hash = (m_hash ^ bytes[i]) * 0x100000001b3ull;
    }

    std::uint64_t m_hash = 0xcbf29ce484222325ull;
};

} // namespace wk
