#pragma once

#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace wk::testing {

// An engine on the virtual clock with a scratch documents folder, and a finger to drive it.
class TestScreen {
public:
    TestScreen()
        : m_folder(std::filesystem::temp_directory_path() /
                   ("wk-widgets-" + std::to_string(::getpid()) + "-" +
                    std::to_string(reinterpret_cast<std::uintptr_t>(this))))
    {
        // Named by the process: test programs run side by side, and under ASan their addresses are alike.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder / "documents");
        std::filesystem::create_directories(m_folder / "temporary");
        EngineConfig config;
        config.clock = ClockMode::Virtual;
        config.folders = {WORLDKEYS_RESOURCE_DIR, m_folder / "documents", m_folder / "temporary"};
        m_engine = std::make_unique<Engine>(config);
    }
    ~TestScreen()
    {
        m_engine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    Engine& engine() { return *m_engine; }
    const std::filesystem::path& folder() const { return m_folder; }
    std::filesystem::path documents() const { return m_folder / "documents"; }

    void tap(Point p)
    {
        m_engine->input().pointerDown(p);
        m_engine->advance(50);
        m_engine->input().pointerUp(p);
        m_engine->advance(20);
    }
    // A finger drawn from `from` to `to` in `steps` moves over `ms`, then lifted unless told to stay.
    void drag(Point from, Point to, int steps = 10, double ms = 200, bool lift = true)
    {
        auto& input = m_engine->input();
        input.pointerDown(from);
        for (int i = 1; i <= steps; ++i) {
            m_engine->advance(ms / steps);
            float t = static_cast<float>(i) / static_cast<float>(steps);
            input.pointerMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
        if (lift)
            input.pointerUp(to);
        m_engine->advance(20);
    }

    // The first shown Text with exactly these words, overlay first.
    Text* findText(const std::string& words)
    {
        Text* found = nullptr;
        std::function<void(DisplayObject&)> visit = [&](DisplayObject& object) {
            if (found || !object.isShown())
                return;
            if (auto* text = dynamic_cast<Text*>(&object); text && text->text() == words) {
                found = text;
                return;
            }
            if (auto* group = dynamic_cast<Group*>(&object))
                for (auto it = group->children().rbegin(); it != group->children().rend(); ++it)
                    visit(**it);
        };
        visit(m_engine->overlay());
        visit(m_engine->stage());
        return found;
    }
    std::optional<Point> centreOf(const DisplayObject& object) const
    {
        Box b = object.stageTransform().apply(Box{0, 0, object.width(), object.height()});
        return Point{b.x + b.width / 2, b.y + b.height / 2};
    }
    bool tapText(const std::string& words)
    {
        Text* text = findText(words);
        if (!text)
            return false;
        tap(*centreOf(*text));
        return true;
    }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<Engine> m_engine;
};

} // namespace wk::testing
