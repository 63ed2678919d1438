// A tmpfs in a mount namespace of the test process. The namespace is made
// once per process; its mounts are made private before the first tmpfs, so
// that none is seen by, or left behind in, the system's own namespace.

#include "tests/support/ScratchMount.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cstdlib>

namespace vaskord::test {
namespace {

bool makePrivate(const char* folder) {
    return ::mount(nullptr, folder, nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// In a chroot whose root is a plain folder, "/" is no mount point and the
// mount holding it lies outside, where a tmpfs below it would show in the
// system's namespace too. Root may step out of its chroot: in the new
// namespace it makes the real root private, then goes back in. `inside` is
// any folder below the chroot's root.
bool makeRealRootPrivate(const char* inside) {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
        return false;
    }
    const int chrootRoot = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (chrootRoot < 0) {
        return false;
    }
    // A chroot to a folder one is not in leaves ".." free to climb.
    bool done = ::chdir("/") == 0 && ::chroot(inside) == 0;
    for (int up = 0; done && up < 256; ++up) {
        done = ::chdir("..") == 0;
    }
    done = done && ::chroot(".") == 0 && makePrivate("/");
    const bool back = ::fchdir(chrootRoot) == 0 && ::chroot(".") == 0 && ::chdir(cwd) == 0;
    ::close(chrootRoot);
    if (!back) {
        std::abort();  // the test would go on in the wrong root
    }
    return done;
}

}  // namespace

// Private from "/" down, so no mount of the test is seen outside it.
bool privateMountNamespace(const QString& inside) {
    static const bool unshared = ::unshare(CLONE_NEWNS) == 0;
    static bool ready = false;
    if (unshared && !ready) {
        ready = makePrivate("/") || makeRealRootPrivate(QFile::encodeName(inside).constData());
    }
    return ready;
}

ScratchMount::~ScratchMount() {
    if (!m_path.isEmpty()) {
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
}

bool ScratchMount::mount(const QString& path, qint64 bytes, bool readOnly) {
    const QByteArray where = QFile::encodeName(path);
    if (!privateMountNamespace(path)) {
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
