#pragma once

// Open files and folders held by handle, and reads and writes that neither a
// signal nor a short transfer cuts short. Everything above works relative to
// such handles, so that a name changed meanwhile cannot redirect it.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace vaskord::files {

// Owns one file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// What a folder is opened for.
enum class FolderUse {
    // Listing its names and working on them: it must be readable.
    List,
    // Reaching names in it: a folder that may be searched but not listed is
    // opened too (O_PATH), and one that may not be searched is refused now
    // (EACCES) rather than at every name looked up in it.
    Search,
};

// Opens a folder by path as the kernel resolves it (links followed, ".." the
// kernel's). Invalid on failure, errno set.
Fd openFolder(const std::string& path, FolderUse use = FolderUse::List);

// Writes all of `size` bytes: false with errno on failure.
bool writeAll(int fd, const void* data, std::size_t size);
// Reads until `size` bytes are in or the file ends: the count read, or -1
// with errno.
ssize_t readAll(int fd, void* data, std::size_t size);
// The same from `offset`, leaving the file position alone.
ssize_t readAllAt(int fd, void* data, std::size_t size, off_t offset);
// Appends what is left of the file to `text`, stopping once `text` holds
// `limit` bytes or more: false with errno on failure.
bool appendToEnd(int fd, std::string& text, std::size_t limit = std::string::npos);

}  // namespace vaskord::files
