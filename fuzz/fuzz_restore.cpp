// libFuzzer target: what restore reads off a disk anyone may have written to
// (a shared disk, a stick): the move record of a keeping folder and the
// .trashinfo files of a trash. The first byte picks the reader, the rest is
// the file. Reading may only find lines to act on or to skip; besides, every
// name the record and the trash write must read back as the same bytes.

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/FileMoves.h"
#include "core/SongMove.h"
#include "fuzz/restore_readers.h"

namespace {

// The record is read through its folder, as restore reads it.
int recordFolder() {
    static QTemporaryDir dir;
    static const int fd =
        ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        std::abort();
    }
    return fd;
}

void writeRecord(const std::string& text) {
    const int fd = ::openat(recordFolder(), vaskord::kMoveRecordName,
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        std::abort();
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0:
            writeRecord(text);
            vaskord::fuzz::readMoveRecord(recordFolder());
            break;
        case 1: {
            std::string path;
            std::string date;
            if (vaskord::fuzz::readTrashInfo(text, &path, &date) && path.empty()) {
                std::abort();  // taken without a path to put the file back to
            }
            break;
        }
        default:
            if (vaskord::files::unescape(vaskord::files::escapeField(text)) != text ||
                vaskord::files::unescape(vaskord::files::escapeUriPath(text)) != text) {
                std::abort();  // a name written and read back changed
            }
    }
    return 0;
}
