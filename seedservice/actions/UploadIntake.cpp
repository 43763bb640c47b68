/*
 * Turns an upload body into JPEG files on disk and moves them as the upload changes state.
 * parseUploadBody yields re-encoded pictures in memory, stageUploadPictures writes them to part
 * files, and placeUploadPictures renames those into the folder that fits the record's status.
 * publishUploadPictures moves waiting pictures to the served folder, and discardUploadPictures
 * deletes them from both places. The later steps find the files again from the record's id,
 * platform, version, date, filename and picture count, so these must stay as they were when the
 * pictures were placed.
 */
#include "seedservice/actions/UploadIntake.hpp"

#include "platform/core/UtcTime.hpp"
#include "platform/net/Base64.hpp"
#include "seedservice/core/FileStem.hpp"
#include "seedservice/core/Limits.hpp"
#include "seedservice/core/OpenFile.hpp"
#include "seedservice/pictures/PictureReencode.hpp"
#include "seedservice/store/Store.hpp"

namespace seedservice {

bool looksLikeJpeg(std::string_view bytes)
{
    // A JPEG starts with the marker FF D8, followed by the FF of the next marker, and ends with FF
    // D9. The minimum of four bytes keeps the indexes in range. What lies between is left to the
    // re-encoding in parseUploadBody.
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
    // The parts are views into the body, so nothing is copied yet. "image_file1=X&image_count=1"
    // gives two parts, and a single '&' at the very end adds no empty one.
    while (!body.empty()) {
        std::size_t end = body.find('&');
        parts.push_back(body.substr(0, end));
        body = end == std::string_view::npos ? std::string_view{} : body.substr(end + 1);
    }
    if (parts.size() < 2)
        return Failure{"upload holds no pictures"};
    std::string_view count = parts.back();
    std::size_t pictures = parts.size() - 1;
    if (pictures > static_cast<std::size_t>(kMaxImages))
        return Failure{"too many pictures"};
    // Compared as text, so the count must come last and be written plainly: for two pictures
    // "image_count=2" passes and "image_count=02" does not.
    if (count != "image_count=" + std::to_string(pictures))
        return Failure{"image_count does not match the pictures"};

    std::vector<std::string> jpegs;
    for (std::size_t i = 0; i < pictures; ++i) {
        // Names must follow in order from 1, so a gap, a duplicate or a swapped pair is refused
        // here.
        std::string prefix = "image_file" + std::to_string(i + 1) + "=";
        if (!parts[i].starts_with(prefix))
            return Failure{"expected " + prefix};
        std::string_view encoded = parts[i].substr(prefix.size());
        // Base64 turns every three bytes, or a begun group of three, into four characters: a limit
        // of 10 bytes would allow 16. Testing the encoded length refuses an oversized picture
        // before it is decoded.
        if (encoded.size() > (kMaxImageBytes + 2) / 3 * 4)
            return Failure{"picture " + std::to_string(i + 1) + " too large"};
        auto decoded = wk::base64Decode(encoded);
        if (!decoded)
            return Failure{"picture " + std::to_string(i + 1) + " is not Base64"};
        if (!looksLikeJpeg(*decoded))
            return Failure{"picture " + std::to_string(i + 1) + " is not a JPEG"};
        auto reencoded = reencodeJpeg(*decoded, budget);
        // This error is passed on without the picture's number, so it still compares equal to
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

std::filesystem::path uploadPictureFolder(const std::filesystem::path& dataDir, const StoredUpload& record)
{
    std::string year = record.date.substr(0, 4);
    // "2024-03-09" splits into "2024" and "03-09"; the length test keeps substr from throwing on a
    // date shorter than five characters.
    std::string rest = record.date.size() > 5 ? record.date.substr(5) : std::string();
    return dataDir / "seeds" / "user_uploads" / record.platform / record.version / year / rest;
}

std::filesystem::path pendingPictureFolder(const std::filesystem::path& dataDir, int64_t id)
{
    return dataDir / "pending" / std::to_string(id);
}

std::string uploadFileStem(const StoredUpload& record)
{
    // The last underscore keeps id and picture number apart: picture 3 of upload 12 ends in
    // "_u12_3.jpg", where "_u123.jpg" could also be picture 23 of upload 1.
    return safeFileStem(record.seed) + "_u" + std::to_string(record.id) + "_";
}

namespace {

// A rename, or where the two folders lie on different disks a whole copy and a delete.
std::error_code moveFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    std::filesystem::rename(from, to, error);
    // Success leaves here too, since an empty error code is not cross_device_link.
    if (error != std::errc::cross_device_link)
        return error;
    auto file = OpenFile::open(from);
    auto bytes = file ? file.value()->readAll() : Result<std::string>::failure("unreadable");
    if (!bytes || !writeFileAtomically(to, bytes.value()))
        return std::make_error_code(std::errc::io_error);
    // The source goes only once the copy is written, so a run that stops earlier can be repeated
    // from it.
    std::filesystem::remove(from, error);
    return error;
}

} // namespace

std::filesystem::path pictureFolderOf(const std::filesystem::path& dataDir, const StoredUpload& record)
{
    // Every status other than Pending leads to the served folder.
    return record.status == Moderation::Pending ? pendingPictureFolder(dataDir, record.id)
                                                : uploadPictureFolder(dataDir, record);
}

Result<std::vector<PartFile>> stageUploadPictures(const std::filesystem::path& dataDir,
                                                  const std::vector<std::string>& jpegs)
{
    std::error_code error;
    std::filesystem::create_directories(dataDir / "pending", error);
    if (error)
        return Failure{"cannot create the pending folder: " + error.message()};
    std::vector<PartFile> staged;
    for (const std::string& jpeg : jpegs) {
        auto part = PartFile::create(dataDir / "pending" / "picture");
        if (!part)
            return Failure{part.error()};
        if (auto written = part.value().write(jpeg); !written)
            return Failure{written.error()};
        if (auto sealed = part.value().seal(); !sealed)
            return Failure{sealed.error()};
        // A failure on a later picture returns early and drops this vector, and the pictures
        // staged so far with it.
        staged.push_back(std::move(part.value()));
    }
    return staged;
}

Status placeUploadPictures(const std::filesystem::path& dataDir, StoredUpload& record, std::vector<PartFile>& pictures)
{
    // Date and version become folder names, so they are tested before any path is built from them.
    // Six characters leave at least one after position 5.
    if (record.date.size() < 6 || !isSafePathSegment(record.date.substr(0, 4)) ||
        !isSafePathSegment(record.date.substr(5)) || !isSafePathSegment(record.version))
        return Failure{"upload date or version cannot name a folder"};
    // The stem contains the id, so the record must have its final id by now. The filename and
    // count set here are what publishing and discarding rely on.
    record.filename = uploadFileStem(record);
    record.pictures = static_cast<int>(pictures.size());
    std::filesystem::path folder = pictureFolderOf(dataDir, record);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return Failure{"cannot create the picture folder"};

    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (auto placed = pictures[i].putInPlace(folder / (record.filename + std::to_string(i + 1) + ".jpg"));
            !placed) {
            // If the third picture fails, i is 2 and the files numbered 1 and 2 are removed again.
            for (std::size_t done = 0; done < i; ++done)
                std::filesystem::remove(folder / (record.filename + std::to_string(done + 1) + ".jpg"), error);
            return placed;
        }
    }
    return Status::success();
}

Status publishUploadPictures(const std::filesystem::path& dataDir, const StoredUpload& record)
{
    std::filesystem::path pending = pendingPictureFolder(dataDir, record.id);
    std::filesystem::path served = uploadPictureFolder(dataDir, record);
    auto name = [&](int n) { return record.filename + std::to_string(n) + ".jpg"; };
    // All are there before any moves, so a refused approval leaves none served. One already served was
    // moved by an earlier run that stopped before it was done.
    for (int n = 1; n <= record.pictures; ++n) {
        if (!std::filesystem::exists(pending / name(n)) && !std::filesystem::exists(served / name(n)))
            return Failure{"picture " + std::to_string(n) + " of upload " + std::to_string(record.id) +
                           " is missing from " + pending.string()};
    }
    std::error_code error;
    std::filesystem::create_directories(served, error);
    // The loop stops at the first error. Pictures moved by then stay served, and a repeated run
    // passes over them because they are no longer in the pending folder.
    for (int n = 1; !error && n <= record.pictures; ++n) {
        if (std::filesystem::exists(pending / name(n)))
            error = moveFile(pending / name(n), served / name(n));
    }
    if (error)
        return Failure{"cannot move the pictures into place: " + error.message()};
    // The pending folder is removed only after every move has succeeded; a failure to remove it
    // does not change the result.
    std::filesystem::remove_all(pending, error);
    return Status::success();
}

Status discardUploadPictures(const std::filesystem::path& dataDir, const StoredUpload& record)
{
    std::error_code error;
    // Both places are cleared whatever the record's status. Removing a folder or file that is not
    // there counts as no error, so a repeated call still succeeds.
    std::filesystem::remove_all(pendingPictureFolder(dataDir, record.id), error);
    std::filesystem::path served = uploadPictureFolder(dataDir, record);
    for (int i = 1; !error && i <= record.pictures; ++i)
        std::filesystem::remove(served / (record.filename + std::to_string(i) + ".jpg"), error);
    if (error)
        return Failure{"cannot delete the pictures of upload " + std::to_string(record.id) + ": " + error.message()};
    return Status::success();
}

} // namespace seedservice
