/*
 * Lists the pictures of one folder and lets the user choose one from a grid on a sheet. pick()
 * stores the callback with its owner and opens the sheet; a tapped thumbnail or Cancel both lead
 * to finish(), which closes the sheet and then answers. The weak sheet handle doubles as the sign
 * that a picker is open.
 */
#include "platform/native/PhotoLibrary.hpp"

#include "platform/core/AsciiCase.hpp"
#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/native/SheetPanel.hpp"
#include "platform/widgets/Pressable.hpp"
#include "platform/widgets/ScrollView.hpp"

#include <algorithm>

namespace wk {
namespace {

constexpr int kColumns = 4;
constexpr float kGap = 4;

bool isPicture(const std::filesystem::path& file)
{
    std::string ext = asciiLower(file.extension().string());
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

} // namespace

PhotoLibrary::PhotoLibrary(Engine& engine, std::filesystem::path folder)
    : m_engine(engine)
    , m_folder(std::move(folder))
{}

PhotoLibrary::~PhotoLibrary()
{
    // The sheet is removed at once instead of sliding out, because its handlers hold a pointer to
    // this library. A sheet already dismissed is not found here, since closeSheet() has let go of
    // its handle.
    if (SheetPanel* sheet = m_sheet.get())
        sheet->parent()->remove(*sheet);
}

std::vector<std::filesystem::path> PhotoLibrary::pictures() const
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // The calls given an error code report trouble there instead of throwing, so a missing folder
    // simply yields an empty list.
    if (m_folder.empty() || !std::filesystem::is_directory(m_folder, error))
        return found;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, error))
        if (entry.is_regular_file(error) && isPicture(entry.path()))
            found.push_back(entry.path());
    // Directory order is unspecified. Names compare by character code, so "B.png" comes before
    // "a.png".
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    return found;
}

bool PhotoLibrary::hasLibrary() const { return !pictures().empty(); }

bool PhotoLibrary::pick(Owner& owner, Picked done)
{
    auto files = pictures();
    if (files.empty() || m_sheet)
        return false;
    m_done.clear();
    m_done.add(owner, std::move(done));
    auto& sheet = SheetPanel::open(m_engine, "Photos", "Cancel", "");
    m_sheet = WeakRef<SheetPanel>(sheet);
    float width = sheet.width();
    auto& grid = sheet.body().add<ScrollView>(m_engine, Box{0, 0, width, sheet.bodyHeight()}, look::kGround);
    grid.bottomPadding = kGap;
    // Four cells share what five gaps leave: at width 320 a cell is (320 - 20) / 4 = 75, and
    // picture 5 sits in column 1, row 1, at x = y = 4 + 79 = 83.
    float cell = (width - kGap * (kColumns + 1)) / kColumns;
    for (std::size_t i = 0; i < files.size(); ++i) {
        float x = kGap + static_cast<float>(i % kColumns) * (cell + kGap);
        float y = kGap + static_cast<float>(i / kColumns) * (cell + kGap);
        auto& frame = grid.content().add<Group>();
        frame.setPosition(x, y);
        frame.add<Rect>(cell, cell, Color::rgb(0x1B2430));
        frame.add<Image>(m_engine.images(), ImageSource{std::filesystem::absolute(files[i]).string()},
                         Size{cell, cell});
        auto& shade = frame.add<Rect>(cell, cell, Color::rgb(0xFFFFFF, 90));
        shade.visible = false;
        // The handler needs its own copy of the path, because the list is gone by the time of a
        // tap.
        auto file = files[i];
        makePressable(frame, m_engine.input(),
                      {.onPress = [&shade] { shade.visible = true; },
                       .onHover = [&shade](bool over) { shade.visible = over; },
                       .onRelease = [&shade] { shade.visible = false; },
                       .onTap = [this, file] { finish(file); }});
    }
    sheet.onLeft = [this] { finish(std::nullopt); };
    sheet.present();
    return true;
}

void PhotoLibrary::closeSheet()
{
    if (SheetPanel* sheet = m_sheet.get())
        sheet->dismiss();
    m_sheet.reset();
}

void PhotoLibrary::finish(std::optional<std::filesystem::path> picture)
{
    // Closing first resets the sheet handle, so the callback may call pick() again straight away.
    closeSheet();
    if (auto done = m_done.takeFirst(); done && *done)
        (*done)(std::move(picture));
}

} // namespace wk
