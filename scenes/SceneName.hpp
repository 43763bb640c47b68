#pragma once

#include <compare>
#include <ostream>
#include <string>
#include <string_view>

namespace wk {

// The name a screen module is registered and asked for under. A name is made only from text fixed when the
// program is compiled, so every name the app uses is a named constant and a misspelt one does not compile;
// the text it reads lives as long as the program.
class SceneName {
public:
    consteval explicit SceneName(const char* text)
        : m_text(text)
    {}

    constexpr std::string_view text() const { return m_text; }
    // Read as text where the protocol or a message needs one.
    constexpr operator std::string_view() const { return m_text; }
    std::string str() const { return std::string(m_text); }

    constexpr bool operator==(const SceneName& other) const { return m_text == other.m_text; }
    constexpr std::strong_ordering operator<=>(const SceneName& other) const { return m_text <=> other.m_text; }

private:
    std::string_view m_text;
};

inline std::ostream& operator<<(std::ostream& out, SceneName name) { return out << name.text(); }

// The name of no screen: an empty slot, or a change to nothing.
inline constexpr SceneName kNoScene{"main"};

} // namespace wk
