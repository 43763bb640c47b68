/*
 * Turns the body of an upload into re-encoded JPEGs and keeps an upload's picture files in the
 * right folder. parseUploadBody returns the pictures in the form placeUploadPictures takes, which
 * writes them to the pending folder while the upload is pending and to the dated folder otherwise.
 * publishUploadPictures moves them from the first to the second, and discardUploadPictures deletes
 * the first. They agree on paths through the two folder functions and on names through
 * record.filename, so changing either affects files already on disk.
 */
#include "seedservice/UploadIntake.hpp"

#include "platform/core/UtcTime.hpp"
#include "platform/net/Base64.hpp"
#include "seedservice/FileStem.hpp"
#include "seedservice/Limits.hpp"
#include "seedservice/PictureReencode.hpp"
#include "seedservice/ScreenshotPainter.hpp"
#include "seedservice/Store.hpp"

namespace seedservice {

bool looksLikeJpeg(std::string_view bytes)
{
    // Looks only at the first three and last two bytes, a cheap filter before the real decoding.
    // The size test comes first to keep the indexes in range; the two ends may share a byte, so FF
    // D8 FF D9 passes.
    return bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF &&
        static_cast<unsigned char>(bytes[bytes.size() - 2]) == 0xFF &&
        static_cast<unsigned char>(bytes[bytes.size() - 1]) == 0xD9;
}

Result<std::vector<std::string>> parseUploadBody(std::string_view body, PictureBudget& budget)
{
    if (body.size() > kMaxBodyBytes)
        return Failure{"upload body too large"};
    std::vector<std::string_view> parts;
    // A '&' at the very end adds no empty part, because the loop stops once nothing is left after
    // it.
    while (!body.empty()) {
        std::size_t end = body.find('&');
        parts.push_back(body.substr(0, end));
        body = end == std::string_view::npos ? std::string_view{} : body.substr(end + 1);
    }
    if (parts.size() < 2)
        return Failure{"upload holds no pictures"};
    // The count has to come last: image_file1=..&image_file2=..&image_count=2 gives three parts
    // and two pictures.
    std::string_view count = parts.back();
    std::size_t pictures = parts.size() - 1;
    if (pictures > static_cast<std::size_t>(kMaxImages))
        return Failure{"too many pictures"};
    if (count != "image_count=" + std::to_string(pictures))
        return Failure{"image_count does not match the pictures"};

    std::vector<std::string> jpegs;
    for (std::size_t i = 0; i < pictures; ++i) {
        std::string prefix = "image_file" + std::to_string(i + 1) + "=";
        if (!parts[i].starts_with(prefix))
            return Failure{"expected " + prefix};
        std::string_view encoded = parts[i].substr(prefix.size());
        // Base64 writes four characters for each three bytes begun, so a limit of 4 bytes would
        // allow (4 + 2) / 3 * 4 = 8 characters. Testing the encoded length refuses an oversized
        // picture before it is decoded.
        if (encoded.size() > (kMaxImageBytes + 2) / 3 * 4)
            return Failure{"picture " + std::to_string(i + 1) + " too large"};
        auto decoded = wk::base64Decode(encoded);
        if (!decoded)
            return Failure{"picture " + std::to_string(i + 1) + " is not Base64"};
        if (!looksLikeJpeg(*decoded))
            return Failure{"picture " + std::to_string(i + 1) + " is not a JPEG"};
        auto reencoded = reencodeJpeg(*decoded, budget);
        // Passed on without the picture number, so a caller can still compare the text with
        // kPicturesBusy.
        if (!reencoded && reencoded.error() == kPicturesBusy)
            return Failure{reencoded.error()};
        if (!reencoded)
            return Failure{"picture " + std::to_string(i + 1) + ": " + reencoded.error()};
        jpegs.push_back(std::move(reencoded.value()));
    }
    return jpegs;
}

std::string uploadDate(std::chrono::system_clock::time_point when) { return wk::formatUtc(when, "%Y-%m-%d"); }

std::filesystem::path uploadPictureFolder(const std::filesystem::path& dataDir, const UploadRecord& record)
{
    std::string year = record.date.substr(0, 4);
    // substr throws when its start lies past the end, hence the length test. "2026-12-03" gives
    // the folders 2026 and 12-03.
    std::string rest = record.date.size() > 5 ? record.date.substr(5) : std::string();
    return dataDir / "seeds" / "user_uploads" / record.platform / record.version / year / rest;
}

std::filesystem::path pendingPictureFolder(const std::filesystem::path& dataDir, int64_t id)
{
    return dataDir / "pending" / std::to_string(id);
}

// The id keeps two uploads of the same seed apart: stem abc with id 7 gives abc_u7_, and the first
// picture becomes abc_u7_1.jpg.
std::string uploadFileStem(const UploadRecord& record)
{
    return safeFileStem(record.seed) + "_u" + std::to_string(record.id) + "_";
}

// The record's id, date, version and status must be set before the call. Its filename and pictures
// are filled in here, and stay so even if a write fails afterwards.
Status placeUploadPictures(const std::filesystem::path& dataDir, UploadRecord& record,
                           const std::vector<std::string>& jpegs)
{
    if (record.date.size() < 6 || !isSafePathSegment(record.date.substr(0, 4)) ||
        !isSafePathSegment(record.date.substr(5)) || !isSafePathSegment(record.version))
        return Failure{"upload date or version cannot name a folder"};
    record.filename = uploadFileStem(record);
    record.pictures = static_cast<int>(jpegs.size());
    std::filesystem::path folder = record.status == Moderation::Pending ? pendingPictureFolder(dataDir, record.id)
                                                                        : uploadPictureFolder(dataDir, record);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return Failure{"cannot create the picture folder"};

    std::vector<std::filesystem::path> written;
    for (std::size_t i = 0; i < jpegs.size(); ++i) {
        std::filesystem::path file = folder / (record.filename + std::to_string(i + 1) + ".jpg");
        if (auto saved = writeFileAtomically(file, jpegs[i]); !saved) {
            // A failed write takes back the pictures already written, so no partial set stays
            // behind. The caller gets the write's own error, not one from the removal.
            for (const auto& done : written)
                std::filesystem::remove(done, error);
            return saved;
        }
        written.push_back(file);
    }
    return Status::success();
}

} // namespace seedservice

namespace seedservice {

Status publishUploadPictures(const std::filesystem::path& dataDir, const UploadRecord& record)
{
    std::filesystem::path pending = pendingPictureFolder(dataDir, record.id);
    std::filesystem::path served = uploadPictureFolder(dataDir, record);
    std::error_code error;
    std::filesystem::create_directories(served, error);
    for (int i = 1; !error && i <= record.pictures; ++i) {
        std::string name = record.filename + std::to_string(i) + ".jpg";
        // A picture no longer in the pending folder is skipped, so a run repeated after an
        // interrupted move carries on with the rest.
        if (std::filesystem::exists(pending / name))
            std::filesystem::rename(pending / name, served / name, error);
    }
    if (error)
        return Failure{"cannot move the pictures into place: " + error.message()};
    // Comes after the error check, so a failed move keeps the pictures that are still pending. A
    // failure to clear the folder does not undo the publishing.
    std::filesystem::remove_all(pending, error);
    return Status::success();
}

// An absent folder counts as nothing to remove, so the call can be repeated.
void discardUploadPictures(const std::filesystem::path& dataDir, int64_t id)
{
    std::error_code error;
    std::filesystem::remove_all(pendingPictureFolder(dataDir, id), error);
}

} // namespace seedservice
