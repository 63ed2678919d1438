#pragma once

// Telling one file from another by what the kernel knows of it, not by its
// name: the library reader remembers which file it read, and the deletion
// pass keeps that file out of reach whatever path leads to it.

#include <sys/stat.h>

namespace vaskord {

// Which file a name stands for on this machine, whatever path reached it.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;

    static FileId of(const struct stat& st) { return {st.st_dev, st.st_ino}; }
    friend bool operator==(const FileId&, const FileId&) = default;
};

}  // namespace vaskord
