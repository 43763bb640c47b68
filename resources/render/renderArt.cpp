// renderArt <svg-dir> <out-dir>: renders every SVG of the art folder to name.png (logical size)
// and name@2x.png (double size), keeping sub-folders; other pictures are copied as they are.

#include "resources/render/renderSvg.hpp"

#include <SDL2/SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;
using namespace worldkeys::art;

namespace {

// Binary mode keeps the bytes as they are. An empty file counts as read; renderSvg then refuses
// its text for having no viewBox.
bool readWhole(const fs::path& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    text = buffer.str();
    return static_cast<bool>(file) || file.eof();
}

// Writes the 1x picture before trying 2x, so a failure at 2x leaves the first file in place.
bool renderOne(const fs::path& svgPath, const fs::path& outStem)
{
    std::string text;
    if (!readWhole(svgPath, text)) {
        std::fprintf(stderr, "renderArt: cannot read %s\n", svgPath.c_str());
        return false;
    }
    for (int scale : {1, 2}) {
        RenderedSvg rendered = renderSvg(text, scale);
        if (!rendered.surface) {
            std::fprintf(stderr, "renderArt: %s at %dx: %s\n", svgPath.c_str(), scale, rendered.error.c_str());
            return false;
        }
        fs::path out = outStem;
        out += scale == 1 ? ".png" : "@2x.png";
        if (IMG_SavePNG(rendered.surface.get(), out.c_str()) != 0) {
            std::fprintf(stderr, "renderArt: cannot write %s: %s\n", out.c_str(), IMG_GetError());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: renderArt <svg-dir> <out-dir>\n");
        // Wrong usage exits with 2, a failure during the work with 1.
        return 2;
    }
    const fs::path sourceRoot = argv[1];
    const fs::path outRoot = argv[2];
    std::error_code error;
    if (!fs::is_directory(sourceRoot, error)) {
        std::fprintf(stderr, "renderArt: %s is not a folder\n", sourceRoot.c_str());
        return 1;
    }

    int rendered = 0;
    int copied = 0;
    // A walk that fails to open or advance ends the loop with `error` set, which is reported after
    // it. Errors inside the body return at once, so they can't be mistaken for one of the walk.
    for (fs::recursive_directory_iterator it(sourceRoot, error), end; it != end; it.increment(error)) {
        if (error)
            break;
        const fs::path& path = it->path();
        // Folders are skipped too; they are created below from the files they hold, so an empty
        // one leaves no trace in the output.
        if (!it->is_regular_file() || path.filename().string().starts_with("."))
            continue;
        // With the root art, the file art/icons/star.svg becomes icons/star.svg.
        fs::path relative = path.lexically_relative(sourceRoot);
        fs::path target = outRoot / relative;
        fs::create_directories(target.parent_path(), error);
        if (error) {
            std::fprintf(stderr, "renderArt: cannot create %s: %s\n", target.parent_path().c_str(),
                         error.message().c_str());
            return 1;
        }
        // The match is exact, so a file ending in .SVG is copied and not rendered.
        if (path.extension() == ".svg") {
            if (!renderOne(path, target.replace_extension()))
                return 1;
            ++rendered;
        } else {
            // Overwriting lets the tool run again into the same folder.
            fs::copy_file(path, target, fs::copy_options::overwrite_existing, error);
            if (error) {
                std::fprintf(stderr, "renderArt: cannot copy %s: %s\n", path.c_str(), error.message().c_str());
                return 1;
            }
            ++copied;
        }
    }
    if (error) {
        std::fprintf(stderr, "renderArt: cannot walk %s: %s\n", sourceRoot.c_str(), error.message().c_str());
        return 1;
    }
    std::printf("renderArt: %d SVG rendered at 1x and 2x, %d files copied into %s\n", rendered, copied,
                outRoot.c_str());
    return 0;
}
