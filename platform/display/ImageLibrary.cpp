#include "platform/display/ImageLibrary.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

namespace wk {

ImageLibrary::ImageLibrary(AssetFolders folders, int contentScale)
    : m_folders(std::move(folders))
    , m_scale(contentScale)
{}

ImageLibrary::~ImageLibrary()
{
    for (auto& [file, surface] : m_surfaces)
        SDL_FreeSurface(surface);
}

std::filesystem::path ImageLibrary::folderPath(Folder folder) const
{
    switch (folder) {
    case Folder::Resource: return m_folders.resources;
    case Folder::Documents: return m_folders.documents;
    case Folder::Temporary: return m_folders.temporary;
    }
    return {};
}

std::filesystem::path ImageLibrary::resolve(const ImageSource& source) const
{
    std::filesystem::path file = folderPath(source.folder) / source.name;
    if (m_scale >= 2) {
        auto hiRes = file;
        hiRes.replace_filename(file.stem().string() + "@2x" + file.extension().string());
        std::error_code ec;
        if (std::filesystem::exists(hiRes, ec))
            return hiRes;
    }
    return file;
}

std::optional<Size> ImageLibrary::naturalSize(const ImageSource& source)
{
    auto file = resolve(source);
    SDL_Surface* picture = surface(file);
    if (!picture)
        return std::nullopt;
    bool hiRes = file.stem().string().ends_with("@2x");
    float perPoint = hiRes ? 2.0f : 1.0f;
    return Size{static_cast<float>(picture->w) / perPoint, static_cast<float>(picture->h) / perPoint};
}

SDL_Surface* ImageLibrary::surface(const std::filesystem::path& file)
{
    auto it = m_surfaces.find(file);
    if (it != m_surfaces.end())
        return it->second;
    SDL_Surface* loaded = IMG_Load(file.c_str());
    // A missing file is not cached, so a picture that arrives later (a download) is found.
    if (loaded)
        m_surfaces.emplace(file, loaded);
    return loaded;
}

void ImageLibrary::forget(const std::filesystem::path& file)
{
    auto it = m_surfaces.find(file);
    if (it == m_surfaces.end())
        return;
    SDL_FreeSurface(it->second);
    m_surfaces.erase(it);
    ++m_generation;
}

} // namespace wk
