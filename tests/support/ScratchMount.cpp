// A tmpfs in a mount namespace of the test process. The namespace is made
// once per process; its mounts are made private before the first tmpfs, so
// that none is seen by, or left behind in, the system's own namespace.

#include "tests/support/ScratchMount.h"

#include <sched.h>
#include <sys/mount.h>

#include <QByteArray>
#include <QFile>

namespace vaskord::test {
namespace {

// Private from "/" down; in a chroot, whose root need not be a mount point,
// from the nearest mount point above the folder, which is all a mount on
// the folder can propagate through.
bool privateNamespaceFor(const QByteArray& path) {
    static const bool unshared = ::unshare(CLONE_NEWNS) == 0;
    if (!unshared) {
        return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
        return true;
    }
    QByteArray folder = path;
    while (folder.size() > 1) {
        if (::mount(nullptr, folder.constData(), nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
            return true;
        }
        const qsizetype slash = folder.lastIndexOf('/');
        folder.truncate(slash > 0 ? slash : 1);
    }
    return false;
}

}  // namespace

ScratchMount::~ScratchMount() {
    if (!m_path.isEmpty()) {
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
}

bool ScratchMount::mount(const QString& path, qint64 bytes, bool readOnly) {
    const QByteArray where = QFile::encodeName(path);
    if (!privateNamespaceFor(where)) {
        return false;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", where.constData(), "tmpfs",
                readOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL, options.constData()) != 0) {
        return false;
    }
    m_path = path;
    return true;
}

}  // namespace vaskord::test
