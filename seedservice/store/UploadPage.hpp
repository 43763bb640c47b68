#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace seedservice {

struct StoredUpload;

// An upload as the upload pages show it: its JSON object, written once and shared by every page that
// shows it, so a page is these bytes joined rather than records written anew.
struct ListedUpload {
    int64_t id = 0;
    std::string json;
};

std::shared_ptr<const ListedUpload> listedUpload(const StoredUpload& upload);

// A page of a list of uploads, and how many the whole list holds.
struct UploadPage {
    std::vector<std::shared_ptr<const ListedUpload>> records;
    int64_t total = 0;
};

// The page as getUserUploads and searchUploads answer it: the records, then [total], in one array.
std::string pageJson(const UploadPage& page);
std::string pageJson(const std::vector<const ListedUpload*>& records, int64_t total);

} // namespace seedservice
