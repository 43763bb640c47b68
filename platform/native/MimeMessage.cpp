/*
 * Turns a composed mail and attachment bytes already in memory into the text of one MIME message.
 * buildMimeMessage writes the headers, then the HTML body, then one part per attachment, with the
 * caller's boundary between them. The small helpers clean or encode what goes into header lines,
 * and base64Lines wraps the bodies. No state is kept and no file is read: the paths in the mail
 * are not used here, only the separate attachment list.
 */
#include "platform/native/MimeMessage.hpp"

#include "platform/core/AsciiCase.hpp"
#include "platform/core/UtcTime.hpp"
#include "platform/net/Base64.hpp"

#include <algorithm>

namespace wk {
namespace {

constexpr std::size_t kLineLength = 76;

std::string headerValue(std::string value)
{
    // Each CR and each LF becomes a space of its own, so a CRLF pair leaves two spaces and the
    // length stays the same.
    std::replace(value.begin(), value.end(), '\r', ' ');
    std::replace(value.begin(), value.end(), '\n', ' ');
    return value;
}

bool isAscii(const std::string& s)
{
    // The bytes are compared as unsigned char; where char is signed, bytes from 0x80 up would be
    // negative and pass as ASCII.
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x80; });
}

std::string encodedWord(const std::string& value)
{
    std::string clean = headerValue(value);
    return isAscii(clean) ? clean : "=?UTF-8?B?" + base64Encode(clean) + "?=";
}

// A file name in a quoted parameter: no quotes, backslashes or line breaks.
std::string quotedName(const std::string& name)
{
    std::string out;
    for (char c : headerValue(name))
        if (c != '"' && c != '\\')
            out += c;
    return out;
}

std::string rfc5322Date(std::chrono::system_clock::time_point date)
{
    return formatUtc(date, "%a, %d %b %Y %H:%M:%S +0000");
}

} // namespace

std::string base64Lines(const std::string& bytes)
{
    std::string encoded = base64Encode(bytes);
    std::string out;
    // Every line, full or partial, gains two bytes: 100 encoded characters make lines of 76 and
    // 24, so 100 + 2 + 2 = 104.
    out.reserve(encoded.size() + encoded.size() / kLineLength * 2 + 2);
    for (std::size_t i = 0; i < encoded.size(); i += kLineLength) {
        out.append(encoded, i, kLineLength);
        out += "\r\n";
    }
    return out;
}

std::string pictureContentType(const std::filesystem::path& file)
{
    std::string ext = asciiLower(file.extension().string());
    if (ext == ".png")
        return "image/png";
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    return "application/octet-stream";
}

std::string buildMimeMessage(const MailMessage& mail, const std::vector<MimeAttachment>& attachments,
                             const std::string& boundary, std::chrono::system_clock::time_point date)
{
    std::string to;
    for (const auto& recipient : mail.recipients) {
        std::string address = headerValue(recipient);
        // Blank recipients are dropped before the separator is chosen, so "a", "  ", "b" gives "a,
        // b" with no empty entry.
        if (address.find_first_not_of(' ') == std::string::npos)
            continue;
        to += (to.empty() ? "" : ", ") + address;
    }
    std::string out;
    out += "To: " + to + "\r\n";
    out += "Subject: " + encodedWord(mail.subject) + "\r\n";
    out += "Date: " + rfc5322Date(date) + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    out += "\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n";
    out += "Content-Type: text/html; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    // The wrapped text ends in CRLF, so the next boundary starts on a fresh line.
    out += base64Lines(mail.htmlBody);
    for (const auto& attachment : attachments) {
        std::string name = quotedName(attachment.fileName);
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + attachment.contentType + "; name=\"" + name + "\"\r\n";
        out += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += base64Lines(attachment.bytes);
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

} // namespace wk
