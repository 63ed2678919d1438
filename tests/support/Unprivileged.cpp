// Dropping a test's part to nobody: the child process, its temporary folder,
// and handing trees made by root over to nobody.

#include "tests/support/Unprivileged.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace vaskord::test {
namespace {

// Exit codes of the child besides its checks' 0 and 1.
constexpr int kCouldNotDrop = 125;
constexpr int kThrew = 124;

bool dropTo(const Account& account) {
    // Groups first: once the user is nobody, setgroups is no longer allowed.
    return ::setgroups(0, nullptr) == 0 &&
           ::setresgid(account.gid, account.gid, account.gid) == 0 &&
           ::setresuid(account.uid, account.uid, account.uid) == 0;
}

QString describe(int status) {
    if (WIFSIGNALED(status)) {
        return QStringLiteral("ended by signal %1").arg(WTERMSIG(status));
    }
    switch (WEXITSTATUS(status)) {
        case 1:
            return QStringLiteral("its checks failed (above)");
        case kCouldNotDrop:
            return QStringLiteral("it could not drop to nobody");
        case kThrew:
            return QStringLiteral("it threw (above)");
        default:
            return QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
    }
}

}  // namespace

Account unprivilegedAccount() {
    static const Account account = [] {
        Account found{65534, 65534};
        if (const passwd* user = ::getpwnam("nobody")) {
            found = {user->pw_uid, user->pw_gid};
        }
        return found;
    }();
    return account;
}

bool runningAsRoot() {
    return ::geteuid() == 0;
}

void asUnprivileged(const std::function<void()>& body) {
    if (!runningAsRoot()) {
        body();
        return;
    }
    const Account account = unprivilegedAccount();
    QByteArray scratch = QFile::encodeName(QDir::tempPath()) + "/vaskord-nobody-XXXXXX";
    ASSERT_NE(::mkdtemp(scratch.data()), nullptr) << std::strerror(errno);
    ASSERT_EQ(::chown(scratch.constData(), account.uid, account.gid), 0) << std::strerror(errno);

    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setenv("TMPDIR", scratch.constData(), 1) != 0 || !dropTo(account)) {
            std::perror("dropping to nobody");
            ::_exit(kCouldNotDrop);
        }
        int code = 0;
        // Nothing may leave the child but its exit: an exception caught by
        // GoogleTest would go on to run the remaining tests as nobody.
        try {
            body();
            code = ::testing::Test::HasFailure() ? 1 : 0;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "the part run as nobody threw: %s\n", error.what());
            code = kThrew;
        } catch (...) {
            std::fprintf(stderr, "the part run as nobody threw\n");
            code = kThrew;
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    if (child > 0) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    QDir(QFile::decodeName(scratch)).removeRecursively();
    ASSERT_GT(child, 0) << "fork: " << std::strerror(errno);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part run as nobody failed: " << describe(status).toStdString();
}

bool giveToUnprivileged(const QString& path) {
    const Account account = unprivilegedAccount();
    auto give = [&](const QString& entry) {
        return ::lchown(QFile::encodeName(entry).constData(), account.uid, account.gid) == 0;
    };
    bool all = give(path);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        all = give(it.next()) && all;
    }
    return all;
}

bool reachableByUnprivileged(const QString& path) {
    const Account account = unprivilegedAccount();
    auto allows = [&](const QByteArray& entry, mode_t others, mode_t owner) {
        struct stat st {};
        if (::stat(entry.constData(), &st) != 0) {
            return false;
        }
        return st.st_uid == account.uid ? (st.st_mode & owner) == owner
                                        : (st.st_mode & others) == others;
    };
    QByteArray entry = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (!allows(entry, S_IROTH | S_IXOTH, S_IRUSR | S_IXUSR)) {
        return false;
    }
    while (entry.size() > 1) {
        const qsizetype slash = entry.lastIndexOf('/');
        entry.truncate(slash > 0 ? slash : 1);
        if (!allows(entry, S_IXOTH, S_IXUSR)) {
            return false;
        }
    }
    return true;
}

std::function<void()> dropPrivileges() {
    if (!runningAsRoot()) {
        return [] {};
    }
    // Looked up here: after the fork only plain system calls are safe.
    const Account account = unprivilegedAccount();
    return [account] {
        if (!dropTo(account)) {
            ::_exit(kCouldNotDrop);
        }
    };
}

}  // namespace vaskord::test
