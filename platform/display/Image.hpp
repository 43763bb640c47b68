#pragma once

#include "platform/display/DisplayObject.hpp"
#include "platform/display/ImageLibrary.hpp"

#include <optional>

namespace wk {

// A picture from the resource, documents or temporary folder, drawn at a size in points
// (its natural size unless one is given). A missing picture draws nothing and measures 0 x 0.
class Image : public DisplayObject {
public:
    Image(ImageLibrary& library, ImageSource source, std::optional<Size> displaySize = std::nullopt);

    const ImageSource& source() const { return m_source; }
    bool isLoaded() const { return m_natural.has_value(); }

    Size size() const override;
    void draw(Painter& painter, const DrawState& state) const override;

protected:
    void addOwnDrawnState(DrawnState& state) const override;

private:
    ImageLibrary& m_library;
    ImageSource m_source;
    // Resolved once, as the natural size is: resolving asks the disk, which a frame cannot afford per picture.
    std::filesystem::path m_file;
    std::optional<Size> m_natural;
    std::optional<Size> m_displaySize;
};

} // namespace wk
