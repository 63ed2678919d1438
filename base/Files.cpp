// Descriptor ownership and whole reads and writes. A read or write may stop
// early on a signal or move fewer bytes than asked; every caller wants all of
// them, so the loops live here once.

#include "base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vaskord::files {

void Fd::reset(int fd) {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}

Fd openFolder(const std::string& path, FolderUse use) {
    Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (use == FolderUse::List) {
        return folder;
    }
    if (!folder.valid() && errno == EACCES) {
        folder = Fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    // Without the search right no name in it can be reached; say so now
    // rather than have every lookup fail one by one.
    struct stat st {};
    if (folder.valid() && ::fstatat(folder.get(), ".", &st, 0) != 0) {
        const int error = errno;
        folder.reset();
        errno = error;
    }
    return folder;
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // Nothing written and no error: the device takes no more.
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

namespace {

template <typename ReadSome>
ssize_t readLoop(void* data, std::size_t size, ReadSome readSome) {
    char* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = readSome(bytes + done, size - done, done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

bool appendToEnd(int fd, std::string& text, std::size_t limit) {
    char buffer[1 << 16];
    while (text.size() < limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

ssize_t readAll(int fd, void* data, std::size_t size) {
    return readLoop(data, size,
                    [fd](char* at, std::size_t left, std::size_t) { return ::read(fd, at, left); });
}

ssize_t readAllAt(int fd, void* data, std::size_t size, off_t offset) {
    return readLoop(data, size, [fd, offset](char* at, std::size_t left, std::size_t done) {
        return ::pread(fd, at, left, offset + static_cast<off_t>(done));
    });
}

}  // namespace vaskord::files
