#pragma once

#include "platform/core/WorkAhead.hpp"
#include "platform/display/Geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
// The app's own pictures (under the resource folder) load as they are, and only when first drawn: measuring
// one reads its header. Every other picture (downloaded
// screenshots, photos, captures) is outside input: read only as a JPEG or PNG by its bytes, refused when
// its header is too large, kept reduced to screen size, and all of them together within a byte budget.
class ImageLibrary {
public:
    static constexpr std::size_t kOutsideBudgetBytes = 64u << 20;
    // Beyond any camera's JPEG; larger files are not read at all.
    static constexpr std::uintmax_t kMaxOutsideFileBytes = 32u << 20;

    ImageLibrary(AssetFolders folders, int contentScale, std::size_t outsideBudgetBytes = kOutsideBudgetBytes);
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
    // The decoded picture, cached by file; null when missing, unreadable or refused.
    SDL_Surface* surface(const std::filesystem::path& file);
    // Decodes these of the app's own pictures on a helper thread, for a caller with other work to do before
    // it draws them (the splash's, while the window is made). Any picture asked for first waits for them.
    void decodeAhead(const std::vector<ImageSource>& sources);
    // Drops a cached picture whose file has been replaced (a finished download).
    void forget(const std::filesystem::path& file);
    // Bumped whenever a cached picture is dropped, so renderers can drop their textures too.
    unsigned generation() const { return m_generation; }
    // The bytes of outside pictures held decoded now; never more than the budget and one picture.
    std::size_t outsideBytes() const { return m_outsideBytes; }
    bool isOwnPicture(const std::filesystem::path& file) const;

private:
    struct Held {
        SDL_Surface* surface = nullptr;
        // The picture's own size, which an outside picture's surface may be smaller than.
        int width = 0;
        int height = 0;
        std::size_t outsideBytes = 0;
        std::uint64_t lastUse = 0;
    };
    Held* load(const std::filesystem::path& file);
    // Waits for the pictures decoded ahead and keeps them as if loaded here.
    void takeDecodedAhead();
    // The size in the header of one of the app's own pictures; none when it is not a PNG or JPEG.
    std::optional<std::pair<int, int>> ownPictureSize(const std::filesystem::path& file);
    std::optional<Held> loadOutside(const std::filesystem::path& file);
    void makeRoomFor(std::size_t bytes);
    void drop(std::map<std::filesystem::path, Held>::iterator it);

    AssetFolders m_folders;
    int m_scale;
    std::size_t m_outsideBudget;
    std::map<std::filesystem::path, Held> m_held;
    std::map<std::filesystem::path, std::pair<int, int>> m_ownSizes;
    WorkAhead<std::vector<std::pair<std::filesystem::path, SDL_Surface*>>> m_decodedAhead;
    std::size_t m_outsideBytes = 0;
    std::uint64_t m_uses = 0;
    unsigned m_generation = 0;
};

} // namespace wk
