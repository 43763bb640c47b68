#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

// A tmpfs of a few pages mounted over a folder, so that a test runs out of room for real. Mounting needs
// root; where it cannot be done, mounted() is false and whyNot() says why.
class SmallDisk {
public:
    explicit SmallDisk(std::filesystem::path folder, std::size_t bytes = 64 * 1024)
        : m_folder(std::move(folder))
    {
        std::filesystem::create_directories(m_folder);
        std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            m_mounted = true;
        else
            m_whyNot = std::strerror(errno);
    }

    ~SmallDisk()
    {
        // Detached, so a file some process still holds open there does not keep it mounted.
        if (m_mounted)
            umount2(m_folder.c_str(), MNT_DETACH);
    }

    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& whyNot() const { return m_whyNot; }

    // Takes all the room that is left, so that the next write there fails with ENOSPC.
    void fill()
    {
        int fd = ::open((m_folder / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        char block[4096] = {};
        while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
        }
        // The last page may take a few bytes more.
        while (fd >= 0 && ::write(fd, block, 1) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    }

    // Gives back the room fill() took.
    void free() { std::filesystem::remove(m_folder / "filler"); }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
    std::string m_whyNot;
};

#define SKIP_WITHOUT(disk)                                                                                             \
    if (!(disk).mounted())                                                                                             \
    GTEST_SKIP() << "full-disk case not run: cannot mount a small tmpfs here (" << (disk).whyNot() << "); it needs root"
