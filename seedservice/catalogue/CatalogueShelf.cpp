/*
 * Hands out the catalogue in place as files already open, so a caller goes on reading one matching
 * set after a rename. Each call stats the path and compares inode and device with the file held;
 * only a difference leads to opening and hashing again, under the mutex.
 */
#include "seedservice/catalogue/CatalogueShelf.hpp"

#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/catalogue/ContentTag.hpp"

#include <sys/stat.h>

namespace seedservice {
namespace {

bool sameFile(const OpenFile& open, const struct stat& named)
{
    struct stat held {};
    return fstat(open.descriptor(), &held) == 0 && held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

} // namespace

CatalogueShelf::CatalogueShelf(std::filesystem::path dataDir)
    : m_dataDir(std::move(dataDir))
{}

std::optional<CatalogueFiles> CatalogueShelf::current()
{
    std::filesystem::path file = m_dataDir / "db.sqlite";
    struct stat named {};
    if (stat(file.c_str(), &named) != 0)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    if (m_current && sameFile(*m_current->plain, named))
        return m_current;
    auto plain = OpenFile::open(file);
    // A failed open or hash falls back to the set held before, which is none if nothing was ever
    // loaded.
    if (!plain)
        return m_current;
    auto tag = contentTagOf(*plain.value());
    if (!tag)
        return m_current;
    auto gzip = OpenFile::open(gzipCopyOf(m_dataDir, tag.value()));
    m_current = CatalogueFiles{plain.value(), tag.value(), gzip ? gzip.value() : nullptr};
    return m_current;
}

} // namespace seedservice
