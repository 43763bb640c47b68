#pragma once

#include "seedservice/core/Failure.hpp"
#include "seedservice/core/PartFile.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace seedservice {

struct StoredUpload;
class PictureBudget;

// The pictures of an upload body "image_file1=<b64>&...&image_count=k": each decoded, checked to be
// a JPEG of bounded size and encoded afresh within the decode budget, 1 to 4 of them, numbered without
// gaps. '+' in the Base64 is a plus.
Result<std::vector<std::string>> parseUploadBody(std::string_view body, PictureBudget& budget);

bool looksLikeJpeg(std::string_view bytes);

// The upload date as kept with the record: "YYYY-MM-DD", so year and rest split at the fifth character.
std::string uploadDate(std::chrono::system_clock::time_point when);

// seeds/user_uploads/<platform>/<version>/<year>/<rest> under dataDir.
std::filesystem::path uploadPictureFolder(const std::filesystem::path& dataDir, const StoredUpload& record);

// The stem of an upload's picture files: its seed text made safe, then its id, unique per platform.
std::string uploadFileStem(const StoredUpload& record);

// <dataDir>/pending/<id>: a pending upload's pictures, outside everything served until approved.
std::filesystem::path pendingPictureFolder(const std::filesystem::path& dataDir, int64_t id);

// The folder an upload's pictures belong in by its state: the pending one while it waits, the served one
// once approved.
std::filesystem::path pictureFolderOf(const std::filesystem::path& dataDir, const StoredUpload& record);

// The pictures written whole to disk under temporary names in <dataDir>/pending, before the upload is
// stored, so that storing it only has to rename them; dropped unplaced, they are deleted.
Result<std::vector<PartFile>> stageUploadPictures(const std::filesystem::path& dataDir,
                                                  const std::vector<std::string>& jpegs);

// Names the upload's pictures after its seed text and id, then renames the staged pictures into its
// folder; on failure no picture of it is left behind.
Status placeUploadPictures(const std::filesystem::path& dataDir, StoredUpload& record, std::vector<PartFile>& pictures);

// Moves an upload's pictures from the pending folder into the served one, as it is approved.
Status publishUploadPictures(const std::filesystem::path& dataDir, const StoredUpload& record);
// Deletes a rejected upload's pictures, or a withdrawn one's from where they were served; doing it again
// finishes what an interrupted run left.
Status discardUploadPictures(const std::filesystem::path& dataDir, const StoredUpload& record);

} // namespace seedservice
