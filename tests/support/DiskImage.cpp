// Images of FAT32, exFAT, NTFS and second-resolution ext4 disks, mounted as
// a desktop mounts them. The FUSE drivers run in the foreground as children
// told to die with the test; the loop devices the block drivers need are
// cleared by the kernel once their last user closes them.

#include "tests/support/DiskImage.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <vector>

namespace vaskord::test {
namespace {

// Runs `argv` with its output dropped; `wait` returns its exit status, else
// the running child's id (killed when the test ends, however it ends).
pid_t start(const std::vector<QByteArray>& argv) {
    std::vector<char*> args;
    for (const QByteArray& arg : argv) {
        args.push_back(const_cast<char*>(arg.constData()));
    }
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return child;
}

bool run(const std::vector<QByteArray>& argv) {
    const pid_t child = start(argv);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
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

bool DiskImage::mount(const QString& path, DiskKind kind, int megabytes) {
    m_kind = kind;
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
    std::vector<QByteArray> driver;
    switch (m_kind) {
        case DiskKind::Fat32:
            driver = {"fusefat", "-f", "-o", "rw+", m_image, where};
            break;
        case DiskKind::ExFat:
            // -d keeps it in the foreground, where it dies with the test.
            driver = {"mount.exfat-fuse", "-d", device, where};
            break;
        case DiskKind::Ntfs:
            driver = {"ntfs-3g", "-o", "no_detach,windows_names", device, where};
            break;
        case DiskKind::Ext4SecondTimes:
            break;
    }
    bool mounted = false;
    if (driver.empty()) {
        mounted = ::mount(device.constData(), where.constData(), "ext4", 0, nullptr) == 0;
    } else {
        m_driver = start(driver);
        // Until the driver has mounted it or given up; not a measure of time.
        for (int wait = 0; wait < 400 && m_driver > 0 && !mounted; ++wait) {
            mounted = deviceOf(where) != before;
            int status = 0;
            if (!mounted && ::waitpid(m_driver, &status, WNOHANG) == m_driver) {
                m_driver = -1;
                break;
            }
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
    if (m_driver > 0) {
        // A FUSE driver ends once its mount is gone and it has written all out.
        int status = 0;
        bool ended = false;
        for (int wait = 0; wait < 400 && !ended; ++wait) {
            ended = ::waitpid(m_driver, &status, WNOHANG) == m_driver;
            if (!ended) {
                ::usleep(25 * 1000);
            }
        }
        if (!ended) {
            ::kill(m_driver, SIGKILL);
            ::waitpid(m_driver, &status, 0);
        }
        m_driver = -1;
    }
}

bool DiskImage::remount() {
    unmount();
    return attach();
}

}  // namespace vaskord::test
