/*
 * Works out the app's default folders and makes folders on disk. The default paths are only
 * computed; ensureFolder and TemporaryFolder::create do the making. A TemporaryFolder with an
 * empty path owns nothing, and its destructor then leaves the disk alone.
 */
#include "state/AppFolders.hpp"

#include "state/BuildSettings.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

namespace wk {

std::filesystem::path defaultDocumentsFolder()
{
    // A variable set to an empty string counts as unset.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "worldkeys";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "worldkeys";
    return std::filesystem::current_path() / "worldkeys-data";
}

std::filesystem::path defaultResourceFolder() { return buildsettings::kResourceDir; }

Result<TemporaryFolder> TemporaryFolder::create()
{
    std::error_code error;
    auto base = std::filesystem::temp_directory_path(error);
    if (error)
        base = "/tmp";
    // mkdtemp replaces the X's in place, so afterwards pattern holds the real folder's name.
    std::string pattern = (base / "worldkeys-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return Result<TemporaryFolder>::failure("cannot make a temporary folder under " + base.string());
    return TemporaryFolder(pattern);
}

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept
    : m_path(std::move(other.m_path))
{
    // A moved-from path has no guaranteed value; cleared, it cannot make the other object's
    // destructor remove the folder owned here.
    other.m_path.clear();
}

TemporaryFolder& TemporaryFolder::operator=(TemporaryFolder&& other) noexcept
{
    // Without this check a self-move would delete the folder it is meant to keep.
    if (this != &other) {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
        m_path = std::move(other.m_path);
        other.m_path.clear();
    }
    return *this;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

Status ensureFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder))
        return Status::failure("cannot make the folder " + folder.string() + ": " + error.message());
    return Status::success();
}

} // namespace wk
