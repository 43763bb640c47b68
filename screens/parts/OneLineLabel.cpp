#include "screens/parts/OneLineLabel.hpp"

#include "platform/display/Text.hpp"

#include <string>

namespace wk {
namespace {

// Far more than a row can show, so a 200 kB text is never measured whole.
constexpr std::size_t kMaxLabelBytes = 256;
constexpr std::string_view kCut = "..";

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The first `bytes` bytes of text, backed off to a character boundary.
std::string_view prefix(std::string_view text, std::size_t bytes)
{
    if (bytes >= text.size())
        return text;
    while (bytes > 0 && isContinuationByte(text[bytes]))
        --bytes;
    return text.substr(0, bytes);
}

} // namespace

std::string oneLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // a CR LF pair is one break
        bool isBreak = c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f';
        line += isBreak ? ' ' : c;
    }
    return line;
}

void fitOneLine(Text& label, std::string_view text, float width)
{
    std::string_view kept = prefix(text, kMaxLabelBytes);
    std::string line = oneLine(kept);
    bool cut = kept.size() < text.size();
    label.setText(cut ? line + std::string(kCut) : line);
    if (label.width() * kMinLabelScale > width) {
        // The longest start that fits at the smallest scale, with the cut mark.
        std::size_t fits = 0;
        std::size_t tooLong = line.size();
        while (tooLong - fits > 1) {
            std::size_t middle = (fits + tooLong) / 2;
            label.setText(std::string(prefix(line, middle)) + std::string(kCut));
            (label.width() * kMinLabelScale <= width ? fits : tooLong) = middle;
        }
        label.setText(std::string(prefix(line, fits)) + std::string(kCut));
    }
    float scale = label.width() > width && label.width() > 0 ? width / label.width() : 1.0f;
    label.xScale = label.yScale = scale;
}

} // namespace wk
