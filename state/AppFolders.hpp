#pragma once

#include "platform/core/Result.hpp"

#include <filesystem>
#include <optional>

namespace wk {

// The app's folders: its private writable documents folder, a scratch folder for this run, and the
// read-only pictures shipped with the build.
struct AppFolders {
    std::filesystem::path documents;
    std::filesystem::path temporary;
    std::filesystem::path resources;
};

// $XDG_DATA_HOME/worldkeys, or ~/.local/share/worldkeys when that is not set.
std::filesystem::path defaultDocumentsFolder();

// The rendered pictures of this build.
std::filesystem::path defaultResourceFolder();

// A folder of its own for one run of the app, removed with everything in it when the object goes.
class TemporaryFolder {
public:
    static Result<TemporaryFolder> create();
    TemporaryFolder(TemporaryFolder&& other) noexcept;
    TemporaryFolder& operator=(TemporaryFolder&& other) noexcept;
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();

    const std::filesystem::path& path() const { return m_path; }

private:
    explicit TemporaryFolder(std::filesystem::path path)
        : m_path(std::move(path))
    {}

    std::filesystem::path m_path;
};

// Makes the folder (and its parents) when it is missing.
Status ensureFolder(const std::filesystem::path& folder);

} // namespace wk
