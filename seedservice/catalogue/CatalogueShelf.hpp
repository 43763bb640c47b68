#pragma once

#include "seedservice/core/OpenFile.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace seedservice {

// The catalogue file in place, its content tag and its gzip copy (none when it could not be made).
struct CatalogueFiles {
    std::shared_ptr<const OpenFile> plain;
    std::string tag;
    std::shared_ptr<const OpenFile> gzip;
};

// Keeps the catalogue now in place open, and opens (and tags) it again only once an export has renamed a
// new one over it, whichever process did the export.
class CatalogueShelf {
public:
    explicit CatalogueShelf(std::filesystem::path dataDir);

    // None while no catalogue has been exported yet.
    std::optional<CatalogueFiles> current();

private:
    std::filesystem::path m_dataDir;
    std::mutex m_mutex;
    std::optional<CatalogueFiles> m_current;
};

} // namespace seedservice
