#pragma once

#include "platform/core/Lifetime.hpp"
#include "platform/core/OwnerBound.hpp"
#include "platform/core/Timers.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wk {

class Engine;
class Image;

// What became of the pictures handed to the captures, in their order.
struct CapturedPictures {
    // The JPEG bytes of each picture that could be captured and read back.
    std::vector<std::string> jpegs;
    // 1-based numbers of the pictures that could not, left out of `jpegs`.
    std::vector<std::size_t> leftOut;
};

// Turns the form's pictures into JPEG files of one size: each is drawn at once stretched to 320 x 212
// points out of the user's sight, captured 800 ms later into the temporary folder under a fixed name with
// its number, and read back 500 ms after that. The files go when the captures are destroyed or cleared,
// whatever path the upload took. The captures own their timers.
class ScreenshotCaptures : private Owner {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 212;
    static constexpr double kCaptureDelayMs = 800;
    static constexpr double kReadBackDelayMs = 500;
    static constexpr const char* kFilePrefix = "suggest-capture-";

    ScreenshotCaptures(Engine& engine, std::filesystem::path temporaryFolder);
    ~ScreenshotCaptures();
    ScreenshotCaptures(const ScreenshotCaptures&) = delete;
    ScreenshotCaptures& operator=(const ScreenshotCaptures&) = delete;

    using Done = std::function<void(CapturedPictures)>;

    // Starts the timers; `done` runs from the last read-back. One run at a time. When `owner`, whom `done`
    // may capture, goes first, the run stops and its files go.
    void start(Owner& owner, const std::vector<std::filesystem::path>& pictures, Done done);
    bool isRunning() const { return m_running; }
    // Stops a run and deletes its files.
    void clear();

private:
    void captureAll();
    void readBackAll();
    std::filesystem::path fileFor(std::size_t number) const;

    Engine& m_engine;
    std::filesystem::path m_folder;
    // Kept off the display list: a capture draws its object alone, so no frame has to draw them too.
    std::vector<std::unique_ptr<Image>> m_drawn;
    std::vector<bool> m_captured;
    OwnerBound<Done> m_done{[this](auto, Done&) { clear(); }};
    bool m_running = false;
    TimerId m_next = 0;
};

} // namespace wk
