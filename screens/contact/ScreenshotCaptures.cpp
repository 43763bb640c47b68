/*
 * Runs one batch of pictures through two timed steps: start() loads them as images, captureAll()
 * writes each to a numbered file, and readBackAll() collects the bytes and hands them to the
 * callback. A picture that fails at either step is only noted as left out, so the callback still
 * comes. The files outlive the callback and go with the next clear(), which start() and the
 * destructor also call.
 */
#include "screens/contact/ScreenshotCaptures.hpp"

#include "platform/core/TextFile.hpp"
#include "platform/display/Image.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/engine/capture.hpp"

#include <iostream>

namespace wk {

ScreenshotCaptures::ScreenshotCaptures(Engine& engine, std::filesystem::path temporaryFolder)
    : m_engine(engine)
    , m_folder(std::move(temporaryFolder))
{}

ScreenshotCaptures::~ScreenshotCaptures()
{
    cancelBound();
    clear();
}

void ScreenshotCaptures::start(Owner& owner, const std::vector<std::filesystem::path>& pictures, Done done)
{
    clear();
    m_running = true;
    m_done.add(owner, std::move(done));
    for (const auto& picture : pictures)
        m_drawn.push_back(std::make_unique<Image>(m_engine.images(), ImageSource{picture.string()},
                                                  Size{static_cast<float>(kWidth), static_cast<float>(kHeight)}));
    // Sized before anything is captured, because clear() takes from it how many numbered files to
    // delete.
    m_captured.assign(pictures.size(), false);
    m_next = m_engine.timers().after(*this, kCaptureDelayMs, [this] { captureAll(); });
}

void ScreenshotCaptures::captureAll()
{
    for (std::size_t i = 0; i < m_drawn.size(); ++i) {
        const Image& drawn = *m_drawn[i];
        m_captured[i] = drawn.isLoaded() && capture(m_engine, drawn, kWidth, kHeight, fileFor(i + 1));
        if (!m_captured[i])
            std::cout << "suggest form: screenshot " << i + 1 << " could not be captured\n";
    }
    // The images have served once the files are written; m_captured alone carries the results on
    // to the read-back.
    m_drawn.clear();
    m_next = m_engine.timers().after(*this, kReadBackDelayMs, [this] { readBackAll(); });
}

void ScreenshotCaptures::readBackAll()
{
    CapturedPictures result;
    for (std::size_t i = 0; i < m_captured.size(); ++i) {
        std::optional<std::string> bytes;
        if (m_captured[i])
            bytes = readTextFile(fileFor(i + 1));
        // An empty file counts as a failed read, so no empty picture gets into the result.
        if (bytes && !bytes->empty()) {
            result.jpegs.push_back(std::move(*bytes));
        } else {
            if (m_captured[i])
                std::cout << "suggest form: screenshot " << i + 1 << " could not be read back\n";
            result.leftOut.push_back(i + 1);
        }
    }
    // The run is marked as over and the callback taken out of m_done before it is called, so the
    // callback can start another run.
    m_running = false;
    if (auto done = m_done.takeFirst(); done && *done)
        (*done)(std::move(result));
}

void ScreenshotCaptures::clear()
{
    m_running = false;
    m_done.clear();
    m_engine.timers().cancel(m_next);
    m_drawn.clear();
    // Must come before m_captured is emptied. The error code keeps a file that was never written
    // from throwing.
    for (std::size_t i = 0; i < m_captured.size(); ++i) {
        std::error_code ignored;
        std::filesystem::remove(fileFor(i + 1), ignored);
    }
    m_captured.clear();
}

std::filesystem::path ScreenshotCaptures::fileFor(std::size_t number) const
{
    return m_folder / (kFilePrefix + std::to_string(number) + ".jpg");
}

} // namespace wk
