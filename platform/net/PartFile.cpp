/*
 * Streams a body into a neighbouring file and swaps it in by rename. The first write or commit
 * opens that file; a failed write stays failed until commit or destruction cleans up, and once
 * finished the object never reopens it.
 */
#include "platform/net/PartFile.hpp"

#include <system_error>

namespace wk {

// m_part is computed from the already moved-into m_target, so m_target must stay declared first.
PartFile::PartFile(std::filesystem::path target)
    : m_target(std::move(target))
    , m_part(partPathFor(m_target))
{}

PartFile::~PartFile() { discard(); }

std::filesystem::path PartFile::partPathFor(const std::filesystem::path& target)
{
    auto part = target;
    // Appends to the whole name, extension included: "a.png" gives "a.png.part".
    part += ".part";
    return part;
}

bool PartFile::open()
{
    if (m_state == State::Idle) {
        m_file = std::fopen(m_part.c_str(), "wb");
        m_state = m_file ? State::Writing : State::Done;
    }
    return m_state == State::Writing;
}

bool PartFile::write(std::string_view bytes)
{
    if (!open())
        return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size())
        m_state = State::Failed;
    return m_state == State::Writing;
}

bool PartFile::commit()
{
    // A body of no bytes never reached write(), yet it still is the file's new content.
    if (!open()) {
        discard();
        return false;
    }
    // Closing flushes buffered bytes, so a full disk may only show here; the rename must wait for
    // its result.
    bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    std::error_code error;
    if (closed)
        std::filesystem::rename(m_part, m_target, error);
    if (!closed || error) {
        m_state = State::Failed;
        discard();
        return false;
    }
    m_state = State::Done;
    return true;
}

void PartFile::discard()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    // Only a part file this download created is removed.
    bool created = m_state == State::Writing || m_state == State::Failed;
    m_state = State::Done;
    if (created) {
        std::error_code ignored;
        std::filesystem::remove(m_part, ignored);
    }
}

} // namespace wk
