#pragma once

#include "platform/core/Lifetime.hpp"
#include "platform/engine/Engine.hpp"

#include <utility>

namespace wk {

// Puts a native control in the engine's overlay, above every screen, for as long as `lifetime` lives
// (usually the screen's group): when the owner goes, the control is taken away with it.
template<typename T, typename... Args>
T& addToOverlay(Engine& engine, Owner& lifetime, Args&&... args)
{
    T& item = engine.overlay().add<T>(std::forward<Args>(args)...);
    WeakRef<DisplayObject> handle(static_cast<DisplayObject&>(item));
    auto key = lifetime.bind([handle] {
        if (DisplayObject* object = handle.get(); object && object->parent())
            object->parent()->remove(*object);
    });
    // A control that goes first (the engine shutting down) leaves nothing behind in the owner.
    WeakRef<Owner> owner(&lifetime);
    item.bind([owner, key] {
        if (Owner* o = owner.get())
            o->unbind(key);
    });
    return item;
}

} // namespace wk
