#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <QString>
#include <cstring>
#include <functional>

// Rights are what the rules about read-only files and unsearchable folders
// are about, and root has them all: a test of such a rule runs its part as
// nobody. Run as an ordinary user, the same part runs in the test itself.
// Two ways, for two kinds of test: asUnprivileged() and dropPrivileges() run
// the part in another process as another account, which ownership rules
// need; KeepingToFileRights keeps the test's own thread to the mode bits,
// for parts that cannot leave the process (a window and its message boxes).
namespace vaskord::test {

struct Account {
    uid_t uid;
    gid_t gid;
};

// nobody and its group as the system names them; 65534 where it has none.
Account unprivilegedAccount();

bool runningAsRoot();

// Runs `body`, with its checks, as a user without privileges. As root, in a
// child process that has dropped to nobody (no supplementary groups, so no
// capabilities) and whose TMPDIR is a fresh folder of nobody's: temporary
// folders `body` makes are nobody's, as a user's are when a user runs the
// test. The child's failures are printed as usual and fail the test. Not
// for bodies that skip.
void asUnprivileged(const std::function<void()>& body);

// Hands the tree at `path`, made by root, to nobody: the folder itself and
// everything below it, links themselves and never their targets. For trees
// a program started with dropPrivileges() works in.
bool giveToUnprivileged(const QString& path);

// Whether nobody may search every folder on the way to `path` and read and
// run the file there, by the mode bits (no ACLs).
bool reachableByUnprivileged(const QString& path);

// For QProcess::setChildProcessModifier(): the started program runs as
// nobody when the test runs as root, and not at all when the drop fails.
std::function<void()> dropPrivileges();

// While it lives, the calling thread keeps to the rights of files and folders
// even when the tests run as root, as CI runs them: the capabilities that
// override those rights leave the thread's effective set. They stay
// permitted, so they come back at the end; other threads keep theirs. The
// window does its work on the calling thread, so it meets a folder's rights as
// an operator's account would.
class KeepingToFileRights {
public:
    KeepingToFileRights() {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0) {
            return;
        }
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, m_saved, sizeof lowered);
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        }
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~KeepingToFileRights() {
        if (m_lowered) {
            ::syscall(SYS_capset, &m_header, m_saved);
        }
    }
    KeepingToFileRights(const KeepingToFileRights&) = delete;
    KeepingToFileRights& operator=(const KeepingToFileRights&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

}  // namespace vaskord::test
