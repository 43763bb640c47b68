#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace wk {

// One mail as the app composes it: an HTML body and pictures attached from files.
struct MailMessage {
    std::vector<std::string> recipients;
    std::string subject;
    std::string htmlBody;
    std::vector<std::filesystem::path> attachments;
};

struct MimeAttachment {
    std::string fileName;
    std::string contentType;
    std::string bytes;
};

// Writes a standard MIME message (RFC 5322 / 2045): multipart/mixed with a text/html part and one
// base64 part per attachment, lines of at most 76 characters, CRLF line ends. Header values lose any
// line breaks, so typed text cannot add headers; a subject that is not ASCII is encoded (RFC 2047).
std::string buildMimeMessage(const MailMessage& mail, const std::vector<MimeAttachment>& attachments,
                             const std::string& boundary, std::chrono::system_clock::time_point date);

// The content type a picture file is sent with, from its extension.
std::string pictureContentType(const std::filesystem::path& file);

// Base64 broken into lines of 76 characters with CRLF, as MIME bodies require.
std::string base64Lines(const std::string& bytes);

} // namespace wk
