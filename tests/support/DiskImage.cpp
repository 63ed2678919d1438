// Images of FAT32, exFAT, NTFS and second-resolution ext4 disks, mounted as
// a desktop mounts them. The FUSE drivers run in the foreground under a
// warden that ends them with the test; the loop devices the block drivers
// need are cleared by the kernel once their last user closes them.

#include "tests/support/DiskImage.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <vector>

using namespace Qt::StringLiterals;

namespace vaskord::test {
namespace {

[[noreturn]] void execQuietly(const std::vector<QByteArray>& argv) {
    std::vector<char*> args;
    for (const QByteArray& arg : argv) {
        args.push_back(const_cast<char*>(arg.constData()));
    }
    args.push_back(nullptr);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// Runs `argv` with its output dropped.
pid_t start(const std::vector<QByteArray>& argv) {
    const pid_t child = ::fork();
    if (child == 0) {
        execQuietly(argv);
    }
    return child;
}

// Runs the driver `argv` under a warden that stays in the namespace until the
// driver has gone: a FUSE driver of a block device that leaves the namespace
// last waits for itself to answer the unmount, and hangs for good. The warden
// ends the driver once `*hold`, its end of a pipe, is closed: by unmount(),
// or by the kernel when the test dies. Returns the warden's id.
pid_t startDriver(const std::vector<QByteArray>& argv, pid_t* driver, int* hold) {
    int link[2];
    int reported[2];
    if (::pipe2(link, O_CLOEXEC) != 0) {
        return -1;
    }
    if (::pipe2(reported, O_CLOEXEC) != 0) {
        ::close(link[0]);
        ::close(link[1]);
        return -1;
    }
    const pid_t warden = ::fork();
    if (warden == 0) {
        // Only its own ends of the two pipes: a warden holding another's
        // end would keep that one from ever hearing that its end was closed.
        const int in = ::fcntl(link[0], F_DUPFD, 1000);
        const int out = ::fcntl(reported[1], F_DUPFD, 1001);
        ::dup3(in, 3, O_CLOEXEC);
        ::dup3(out, 4, O_CLOEXEC);
        ::close_range(5, ~0U, 0);
        link[0] = 3;
        reported[1] = 4;
        const pid_t child = ::fork();
        if (child == 0) {
            execQuietly(argv);
        }
        (void)!::write(reported[1], &child, sizeof child);
        char byte = 0;
        while (::read(link[0], &byte, 1) < 0 && errno == EINTR) {
        }
        // Time to write out what it holds, as after an unmount; then it goes.
        int status = 0;
        for (int wait = 0; wait < 200; ++wait) {
            if (::waitpid(child, &status, WNOHANG) == child) {
                ::_exit(0);
            }
            ::usleep(25 * 1000);
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ::_exit(0);
    }
    ::close(link[0]);
    ::close(reported[1]);
    if (warden < 0 || ::read(reported[0], driver, sizeof *driver) != sizeof *driver) {
        ::close(reported[0]);
        ::close(link[1]);
        return -1;
    }
    ::close(reported[0]);
    *hold = link[1];
    return warden;
}

bool run(const std::vector<QByteArray>& argv) {
    const pid_t child = start(argv);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Whether the process has ended (its parent has not yet collected it).
bool ended(pid_t pid) {
    QFile stat(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

dev_t deviceOf(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 ? st.st_dev : 0;
}

// A free loop device holding `image`, cleared when its last user closes it;
// the open device, or -1. Other processes take loop devices too: one taken
// between asking and configuring is simply passed over.
int attachLoop(const QByteArray& image, QByteArray* device) {
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int file = ::open(image.constData(), O_RDWR | O_CLOEXEC);
    int loop = -1;
    for (int attempt = 0; attempt < 50 && control >= 0 && file >= 0 && loop < 0; ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) {
            break;
        }
        *device = "/dev/loop" + QByteArray::number(number);
        loop = ::open(device->constData(), O_RDWR | O_CLOEXEC);
        if (loop < 0) {
            continue;
        }
        loop_config config{};
        config.fd = static_cast<__u32>(file);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(loop, LOOP_CONFIGURE, &config) != 0) {
            ::close(loop);
            loop = -1;
        }
    }
    if (file >= 0) {
        ::close(file);
    }
    if (control >= 0) {
        ::close(control);
    }
    return loop;
}

}  // namespace

DiskImage::~DiskImage() {
    unmount();
}

bool DiskImage::failed(const QString& why) {
    m_why = why;
    unmount();
    return false;
}

bool DiskImage::mount(const QString& path, DiskKind kind, int megabytes, int shownOwner) {
    m_kind = kind;
    m_shownOwner = shownOwner;
    m_path = path;
    if (!m_store.isValid() || !m_storeMount.mount(m_store.path(), qint64(megabytes + 8) << 20)) {
        m_why = QStringLiteral("no tmpfs for the image (not root?)");
        return false;
    }
    m_image = QFile::encodeName(m_store.path()) + "/disk.img";
    return format(megabytes) && attach();
}

bool DiskImage::format(int megabytes) {
    const int fd = ::open(m_image.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool sized = fd >= 0 && ::ftruncate(fd, off_t(megabytes) << 20) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!sized) {
        return failed(QStringLiteral("cannot make the image file"));
    }
    std::vector<QByteArray> mkfs;
    switch (m_kind) {
        case DiskKind::Fat32:
            mkfs = {"mkfs.vfat", "-F", "32", m_image};
            break;
        case DiskKind::ExFat:
            mkfs = {"mkfs.exfat", m_image};
            break;
        case DiskKind::Ntfs:
            mkfs = {"mkfs.ntfs", "-Q", "-F", m_image};
            break;
        case DiskKind::Ext4SecondTimes:
            mkfs = {"mkfs.ext4", "-q", "-F", "-I", "128", m_image};
            break;
    }
    return run(mkfs) || failed(QString::fromLatin1(mkfs[0]) + QStringLiteral(" failed"));
}

bool DiskImage::attach() {
    const QByteArray where = QFile::encodeName(m_path);
    const dev_t before = deviceOf(where);
    QByteArray device;
    int loop = -1;
    if (m_kind != DiskKind::Fat32) {
        loop = attachLoop(m_image, &device);
        if (loop < 0) {
            return failed(QStringLiteral("no loop device for the image"));
        }
    }
    const QByteArray owner = m_shownOwner < 0 ? QByteArray()
                                              : ",uid=" + QByteArray::number(m_shownOwner) +
                                                    ",gid=" + QByteArray::number(m_shownOwner);
    std::vector<QByteArray> driver;
    switch (m_kind) {
        case DiskKind::Fat32:
            driver = {"fusefat", "-f", "-o", "rw+" + owner, m_image, where};
            break;
        case DiskKind::ExFat:
            // -d keeps it in the foreground, where it dies with the test.
            driver = {"mount.exfat-fuse", "-d", "-o", "rw" + owner, device, where};
            break;
        case DiskKind::Ntfs:
            driver = {"ntfs-3g", "-o", "no_detach,windows_names" + owner, device, where};
            break;
        case DiskKind::Ext4SecondTimes:
            break;
    }
    bool mounted = false;
    if (driver.empty()) {
        mounted = ::mount(device.constData(), where.constData(), "ext4", 0, nullptr) == 0;
    } else {
        m_warden = startDriver(driver, &m_driver, &m_hold);
        // Until the driver has mounted it or given up; not a measure of time.
        for (int wait = 0; wait < 400 && m_warden > 0 && !mounted && !ended(m_driver); ++wait) {
            mounted = deviceOf(where) != before;
            if (!mounted) {
                ::usleep(25 * 1000);
            }
        }
    }
    if (loop >= 0) {
        ::close(loop);  // the driver holds it now, or nobody does and it clears
    }
    m_mounted = mounted;
    return mounted || failed(QStringLiteral("the driver did not mount the image") +
                             (driver.empty() ? QString() : u' ' + QString::fromLatin1(driver[0])));
}

void DiskImage::unmount() {
    if (m_mounted) {
        const QByteArray where = QFile::encodeName(m_path);
        if (::umount2(where.constData(), 0) != 0) {
            ::umount2(where.constData(), MNT_DETACH);
        }
        m_mounted = false;
    }
    if (m_warden > 0) {
        // The driver ends once its mount is gone and it has written all out;
        // the warden sees to it, then ends too.
        ::close(m_hold);
        int status = 0;
        ::waitpid(m_warden, &status, 0);
        m_warden = -1;
        m_driver = -1;
        m_hold = -1;
    }
}

bool DiskImage::remount() {
    unmount();
    return attach();
}

}  // namespace vaskord::test
