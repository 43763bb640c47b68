#pragma once

#include "platform/core/Lifetime.hpp"
#include "platform/core/OwnerBound.hpp"

#include <cstdint>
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
// Alerts queue and show one at a time, in the order they were asked for. Each belongs to an owner: when
// the owner is destroyed its alert goes away, shown or queued, and its onClose never runs.
class Alerts {
public:
    explicit Alerts(Engine& engine);
    ~Alerts();

    AlertId show(Owner& owner, std::string title, std::string message, std::vector<std::string> buttons,
                 std::function<void(AlertResult)> onClose = {});
    // Closes an alert, shown or queued, without a button.
    void close(AlertId id);
    bool isShowing() const;
    std::size_t queuedCount() const;

private:
    struct Pending {
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
        std::function<void(AlertResult)> onClose;
    };
    void showNext();
    void hidePanel();
    void finish(AlertId id, AlertResult result);

    Engine& m_engine;
    OwnerBound<Pending> m_queue;
    // The alert on show and its panel, when there is one.
    AlertId m_shown = 0;
    WeakRef<Group> m_panel;
};

} // namespace wk
