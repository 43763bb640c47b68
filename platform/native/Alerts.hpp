#pragma once

#include "platform/core/Lifetime.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wk {

class Engine;
class Group;

using AlertId = std::uint64_t;

// Which button closed an alert (0 for the first), or none when the app closed it by code.
struct AlertResult {
    std::optional<int> button;
};

// Native alerts: a title (may be empty), a message and zero to two buttons, modal over everything.
// Alerts queue and show one at a time, in the order they were asked for.
class Alerts {
public:
    explicit Alerts(Engine& engine);
    ~Alerts();

    AlertId show(std::string title, std::string message, std::vector<std::string> buttons,
                 std::function<void(AlertResult)> onClose = {});
    // Closes an alert, shown or queued, without a button.
    void close(AlertId id);
    bool isShowing() const;
    std::size_t queuedCount() const;

private:
    struct Pending {
        AlertId id;
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
        std::function<void(AlertResult)> onClose;
    };
    void showNext();
    void finish(AlertId id, AlertResult result);

    Engine& m_engine;
    std::deque<Pending> m_queue; // front is on show when m_panel is set
    WeakRef<Group> m_panel;
    AlertId m_nextId = 1;
};

} // namespace wk
