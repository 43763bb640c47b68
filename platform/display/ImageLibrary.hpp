#pragma once

#include "platform/display/Geometry.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

struct SDL_Surface;

namespace wk {

enum class Folder { Resource, Documents, Temporary };

// A picture by name within one of the app's folders, e.g. {"ui/backButton.png"} or
// {"PC-abc1.jpg", Folder::Documents}.
struct ImageSource {
    std::string name;
    Folder folder = Folder::Resource;
};

struct AssetFolders {
    std::filesystem::path resources;
    std::filesystem::path documents;
    std::filesystem::path temporary;
};

// Resolves picture names to files (the "@2x" rule) and keeps decoded pictures for measuring and drawing.
class ImageLibrary {
public:
    ImageLibrary(AssetFolders folders, int contentScale);
    ~ImageLibrary();
    ImageLibrary(const ImageLibrary&) = delete;
    ImageLibrary& operator=(const ImageLibrary&) = delete;

    const AssetFolders& folders() const { return m_folders; }
    int contentScale() const { return m_scale; }
    std::filesystem::path folderPath(Folder folder) const;
    // The file to draw: "name@2x.ext" when the scale is 2 or more and that file exists, else the name itself.
    std::filesystem::path resolve(const ImageSource& source) const;
    // The picture's size in points (an "@2x" file counts half its pixels); none when missing or unreadable.
    std::optional<Size> naturalSize(const ImageSource& source);
    // The decoded picture, cached by file; null when missing or unreadable.
    SDL_Surface* surface(const std::filesystem::path& file);
    // Drops a cached picture whose file has been replaced (a finished download).
    void forget(const std::filesystem::path& file);
    // Bumped whenever a cached picture is dropped, so renderers can drop their textures too.
    unsigned generation() const { return m_generation; }

private:
    AssetFolders m_folders;
    int m_scale;
    std::map<std::filesystem::path, SDL_Surface*> m_surfaces;
    unsigned m_generation = 0;
};

} // namespace wk
