/*
 * Builds the query and the body of an upload request for tests, and counts the files that a
 * request left on disk.
 */
#pragma once

#include "TestEncoding.hpp"

#include <filesystem>
#include <string>
#include <vector>

// An upload as the suggest form sends it: the body of its pictures and the query of its fields.
inline std::string bodyOf(const std::vector<std::string>& pictures)
{
    std::string body;
    // Numbers start at 1, so two pictures give image_file1=...&image_file2=...&image_count=2. The
    // Base64 goes in unescaped, with its '+' as it is.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        body += (i ? "&image_file" : "image_file") + std::to_string(i + 1) + "=" + base64(pictures[i]);
    return body + "&image_count=" + std::to_string(pictures.size());
}

inline std::string uploadQuery(const std::string& seed, const std::string& version = "1.8",
                               const std::string& udid = "dev1")
{
    return "uploadSeed=Yes&filename=" + escape(seed) + "&version=" + escape(version) + "&platform=PC&udid=" + udid +
        "&from=" + escape("Ann Lee") + "&addText=" + escape("Caves at 10, 64, -20\nand more") + "&seed=" + escape(seed);
}

inline std::size_t filesUnder(const std::filesystem::path& folder)
{
    std::size_t count = 0;
    // The iterator throws on a missing folder; here that counts as no files.
    if (std::filesystem::exists(folder)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            count += entry.is_regular_file() ? 1u : 0u;
    }
    return count;
}
