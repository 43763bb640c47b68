/*
 * Maps picture names to files and keeps decoded surfaces in m_held, which owns them. load() is the
 * way in for drawing: it first merges what the helper decoded, then looks in the cache, then
 * decodes, sending files that are not the app's own through loadOutside. Outside pictures count
 * against a byte budget that makeRoomFor enforces by dropping the least recently used. Each drop
 * raises m_generation, and a surface pointer handed out earlier is invalid once its picture is
 * dropped.
 */
#include "platform/display/ImageLibrary.hpp"

#include "platform/picture/PictureDecoder.hpp"
#include "platform/picture/PictureHeader.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace wk {

ImageLibrary::ImageLibrary(AssetFolders folders, int contentScale, std::size_t outsideBudgetBytes)
    : m_folders(std::move(folders))
    , m_scale(contentScale)
    , m_outsideBudget(outsideBudgetBytes)
{}

ImageLibrary::~ImageLibrary()
{
    // Waits for the helper and moves its surfaces into m_held, so the loop below frees those too.
    takeDecodedAhead();
    for (auto& [file, held] : m_held)
        SDL_FreeSurface(held.surface);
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
        // With an error code, exists reports a failed check as false instead of throwing, and the
        // plain name is used.
        std::error_code ec;
        if (std::filesystem::exists(hiRes, ec))
            return hiRes;
    }
    return file;
}

namespace {

bool isUnder(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    if (folder.empty())
        return false;
    // Normalising first resolves ".." parts: with the folder "/app/res", "/app/res/../x.png"
    // becomes "/app/x.png", whose relative path starts with ".." and so counts as outside.
    std::filesystem::path relative = file.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

bool ImageLibrary::isOwnPicture(const std::filesystem::path& file) const
{
    // The documents and temporary folders are outside input wherever they lie.
    return isUnder(file, m_folders.resources) && !isUnder(file, m_folders.documents) &&
        !isUnder(file, m_folders.temporary);
}

std::optional<Size> ImageLibrary::naturalSize(const ImageSource& source)
{
    auto file = resolve(source);
    std::optional<std::pair<int, int>> pixels;
    if (auto held = m_held.find(file); held != m_held.end())
        pixels = std::pair{held->second.width, held->second.height};
    else if (isOwnPicture(file))
        pixels = ownPictureSize(file);
    // Reached for outside pictures not held yet, and for own ones whose header could not be read;
    // both need a full decode to learn the size.
    if (!pixels) {
        Held* picture = load(file);
        if (!picture)
            return std::nullopt;
        pixels = std::pair{picture->width, picture->height};
    }
    // The resolved file decides, not the scale: 200 x 100 pixels in an "@2x" file measure 100 x 50
    // points, and the same pixels in a plain file 200 x 100.
    bool hiRes = file.stem().string().ends_with("@2x");
    float perPoint = hiRes ? 2.0f : 1.0f;
    return Size{static_cast<float>(pixels->first) / perPoint, static_cast<float>(pixels->second) / perPoint};
}

std::optional<std::pair<int, int>> ImageLibrary::ownPictureSize(const std::filesystem::path& file)
{
    if (auto known = m_ownSizes.find(file); known != m_ownSizes.end())
        return known->second;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto header = readPictureHeader(bytes);
    // A failure is not remembered, so a file that turns up later is read then.
    if (!header)
        return std::nullopt;
    std::pair size{header.value().width, header.value().height};
    m_ownSizes.emplace(file, size);
    return size;
}

void ImageLibrary::decodeAhead(const std::vector<ImageSource>& sources)
{
    // Merging an earlier batch first makes its pictures count as held, so they are not decoded
    // again below.
    takeDecodedAhead();
    std::vector<std::filesystem::path> files;
    // Outside pictures are left out, since the helper decodes directly and would bypass the limits
    // in loadOutside.
    for (const ImageSource& source : sources)
        if (auto file = resolve(source); isOwnPicture(file) && !m_held.contains(file))
            files.push_back(std::move(file));
    if (files.empty())
        return;
    // SDL_image starts its decoders lazily, without a lock; started here, the helper only uses them.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    m_decodedAhead.start([files = std::move(files)] {
        std::vector<std::pair<std::filesystem::path, SDL_Surface*>> decoded;
        for (const auto& file : files)
            decoded.emplace_back(file, IMG_Load(file.c_str()));
        // SDL keeps an error text per thread, and frees it itself only in threads it started.
        SDL_TLSCleanup();
        return decoded;
    });
}

void ImageLibrary::takeDecodedAhead()
{
    auto decodedAhead = m_decodedAhead.take();
    if (!decodedAhead)
        return;
    // One that could not be decoded is tried again when it is asked for, and fails then as it would have.
    for (auto& [file, decoded] : *decodedAhead) {
        if (!decoded)
            continue;
        // emplace refuses a file that is already held, for instance one listed twice; the surplus
        // surface then has no owner and is freed here. Entries made here keep outsideBytes at 0,
        // so the budget never drops them.
        if (!m_held.emplace(file, Held{decoded, decoded->w, decoded->h}).second)
            SDL_FreeSurface(decoded);
    }
}

SDL_Surface* ImageLibrary::surface(const std::filesystem::path& file)
{
    Held* picture = load(file);
    return picture ? picture->surface : nullptr;
}

ImageLibrary::Held* ImageLibrary::load(const std::filesystem::path& file)
{
    takeDecodedAhead();
    auto it = m_held.find(file);
    if (it != m_held.end()) {
        // A running count stands in for a clock: the larger the number, the more recent the use.
        it->second.lastUse = ++m_uses;
        return &it->second;
    }
    std::optional<Held> loaded;
    if (isOwnPicture(file)) {
        if (SDL_Surface* own = IMG_Load(file.c_str()))
            loaded = Held{own, own->w, own->h};
    } else {
        loaded = loadOutside(file);
    }
    // A missing file is not cached, so a picture that arrives later (a download) is found.
    if (!loaded)
        return nullptr;
    // Room is made before the new picture is inserted, so it cannot be picked for dropping itself.
    // Own pictures pass 0 and drop nothing.
    makeRoomFor(loaded->outsideBytes);
    m_outsideBytes += loaded->outsideBytes;
    loaded->lastUse = ++m_uses;
    // Map entries do not move when others are added or erased, so the pointer holds until this
    // entry is dropped.
    return &m_held.emplace(file, *loaded).first->second;
}

std::optional<ImageLibrary::Held> ImageLibrary::loadOutside(const std::filesystem::path& file)
{
    std::error_code error;
    // The size is asked before any byte is read, so a file over the limit never reaches memory.
    std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    auto refuse = [&](const std::string& reason) {
        std::fprintf(stderr, "picture %s not shown: %s\n", file.c_str(), reason.c_str());
        return std::nullopt;
    };
    if (size > kMaxOutsideFileBytes)
        return refuse("file too large");
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        return refuse("cannot read the file");
    auto picture = readPicture(bytes);
    if (!picture)
        return refuse(picture.error());
    // Ownership passes from the decoder's result to Held; from then on drop() or the destructor
    // frees the surface.
    SDL_Surface* surface = picture.value().surface.release();
    // The pitch is the byte length of a row including padding, so this counts the pixel memory: a
    // pitch of 4000 and 500 rows make 2,000,000 bytes.
    auto bytesHeld = static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(surface->h);
    return Held{surface, picture.value().width, picture.value().height, bytesHeld};
}

void ImageLibrary::makeRoomFor(std::size_t bytes)
{
    // The least recently used outside pictures go first; one still on show is read again when next drawn.
    while (bytes > 0 && m_outsideBytes + bytes > m_outsideBudget) {
        auto oldest = m_held.end();
        for (auto it = m_held.begin(); it != m_held.end(); ++it) {
            // Own pictures have outsideBytes 0 and are passed over, as dropping them would free
            // nothing from the budget.
            if (it->second.outsideBytes > 0 && (oldest == m_held.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        }
        // No outside picture is left to drop, so one larger than the whole budget is still kept,
        // alone.
        if (oldest == m_held.end())
            return;
        drop(oldest);
    }
}

void ImageLibrary::drop(std::map<std::filesystem::path, Held>::iterator it)
{
    SDL_FreeSurface(it->second.surface);
    // The byte count is read before erase, which invalidates the iterator.
    m_outsideBytes -= it->second.outsideBytes;
    m_held.erase(it);
    ++m_generation;
}

void ImageLibrary::forget(const std::filesystem::path& file)
{
    // Merged first, or a picture decoded ahead from the replaced file could enter the cache after
    // this call.
    takeDecodedAhead();
    // The remembered header size goes as well; otherwise naturalSize would keep reporting the
    // replaced file's dimensions.
    m_ownSizes.erase(file);
    auto it = m_held.find(file);
    if (it != m_held.end())
        drop(it);
}

} // namespace wk
