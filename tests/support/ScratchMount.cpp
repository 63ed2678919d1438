// A tmpfs in a mount namespace of the test process. The namespace is made
// once per process; its mounts are made private before the first tmpfs, so
// that none is seen by, or left behind in, the system's own namespace. An
// ordinary user makes it inside a user namespace, as `unshare -Urm` does, but
// stays the same user there and keeps no right over files: the tests of
// read-only files and closed folders still meet the refusals a user meets.

#include "tests/support/ScratchMount.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>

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

std::string& failure() {
    static std::string text;
    return text;
}

void failed(const char* step) {
    failure() = std::string(step) + ": " + std::strerror(errno);
}

bool writeProcFile(const char* name, const std::string& text) {
    const int fd = ::open(name, O_WRONLY | O_CLOEXEC);
    const bool written =
        fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) {
        ::close(fd);
    }
    return written;
}

// A user namespace in which this user, still itself, may mount, and a mount
// namespace it owns. Of the rights the new namespace grants, only those to
// mount and to chroot (a test's view of that mount) stay: the others would
// let the test past the mode bits of its own files.
bool userNamespace() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        failed(errno == EINVAL ? "unshare(CLONE_NEWUSER), the process already runs threads"
                               : "unshare(CLONE_NEWUSER), unprivileged user namespaces are off");
        return false;
    }
    if (!writeProcFile("/proc/self/setgroups", "deny") ||
        !writeProcFile("/proc/self/uid_map",
                       std::to_string(uid) + ' ' + std::to_string(uid) + " 1") ||
        !writeProcFile("/proc/self/gid_map",
                       std::to_string(gid) + ' ' + std::to_string(gid) + " 1")) {
        failed("mapping the user into its namespace");
        return false;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct rights[2]{};
    for (const int right : {CAP_SYS_ADMIN, CAP_SYS_CHROOT}) {
        rights[right / 32].permitted |= 1u << (right % 32);
        rights[right / 32].effective |= 1u << (right % 32);
    }
    if (::syscall(SYS_capset, &header, rights) != 0) {
        failed("capset");
        return false;
    }
    return true;
}

}  // namespace

// Private from "/" down, so no mount of the test is seen outside it.
bool privateMountNamespace(const QString& inside) {
    static const bool unshared = [] {
        if (::unshare(CLONE_NEWNS) == 0) {
            return true;
        }
        const int error = errno;
        failed("unshare(CLONE_NEWNS)");
        return error == EPERM && ::geteuid() != 0 && userNamespace();
    }();
    static bool ready = false;
    if (unshared && !ready) {
        ready = makePrivate("/") || makeRealRootPrivate(QFile::encodeName(inside).constData());
        if (!ready) {
            failed("making the mounts private");
        }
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
        failed("mount");
        return false;
    }
    m_path = path;
    return true;
}

std::string ScratchMount::whyNot() {
    return "cannot mount a tmpfs here: " + (failure().empty() ? "not tried" : failure());
}

}  // namespace vaskord::test
