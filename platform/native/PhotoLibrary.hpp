#pragma once

#include "platform/core/Lifetime.hpp"
#include "platform/core/OwnerBound.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace wk {

class Engine;
class SheetPanel;

// The device's photo library, standing in as a folder of PNG and JPEG pictures.
class PhotoLibrary {
public:
    using Picked = std::function<void(std::optional<std::filesystem::path> picture)>;

    PhotoLibrary(Engine& engine, std::filesystem::path folder);
    ~PhotoLibrary();

    // The folder exists and holds at least one picture.
    bool hasLibrary() const;
    // The pictures of the folder, sorted by name.
    std::vector<std::filesystem::path> pictures() const;
    // Shows a sheet of thumbnails with Cancel; answers with the chosen picture or nothing.
    // False when there is no library or a picker is open already. Destroying the owner closes the
    // picker without an answer.
    bool pick(Owner& owner, Picked done);

private:
    void closeSheet();
    void finish(std::optional<std::filesystem::path> picture);

    Engine& m_engine;
    std::filesystem::path m_folder;
    WeakRef<SheetPanel> m_sheet;
    OwnerBound<Picked> m_done{[this](auto, auto&) { closeSheet(); }};
};

} // namespace wk
