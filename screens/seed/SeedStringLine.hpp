#pragma once

#include "platform/core/Lifetime.hpp"
#include "platform/display/Group.hpp"

#include <functional>
#include <string>

namespace wk {

class Engine;
class FadingNote;
class Text;

// "Seed:" and the seed string in bold, the text players type into the game. A tap on it copies the seed string
// (onCopy does the copying) and confirms it with "Copied" beside the string, never over it.
class SeedStringLine : public Group {
public:
    SeedStringLine(Engine& engine, const std::string& seed, float width);

    std::function<void()> onCopy;

private:
    void showCopied();

    Engine& m_engine;
    Text* m_value = nullptr;
    float m_width;
    WeakRef<FadingNote> m_copied;
};

} // namespace wk
