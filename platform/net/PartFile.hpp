#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace wk {

// Where a download lands before it is known to be good: "name.part" next to "name". Only commit() puts it in
// place of the target; dropping it without a commit deletes whatever was written, so the old file survives.
class PartFile {
public:
    explicit PartFile(std::filesystem::path target);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    static std::filesystem::path partPathFor(const std::filesystem::path& target);

    // Appends bytes, creating the part file on first use. False when it can't be written.
    bool write(std::string_view bytes);
    // Renames the part file over the target (an empty body gives an empty file). False on failure, and
    // then nothing is left behind.
    bool commit();
    void discard();

private:
    // Failed: created, but a write went wrong. Done: committed, discarded or never opened.
    enum class State { Idle, Writing, Failed, Done };

    bool open();

    std::filesystem::path m_target;
    std::filesystem::path m_part;
    std::FILE* m_file = nullptr;
    State m_state = State::Idle;
};

} // namespace wk
