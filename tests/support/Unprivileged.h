#pragma once

#include <sys/types.h>

#include <QString>
#include <functional>

// Rights are what the rules about read-only files and unsearchable folders
// are about, and root has them all: a test of such a rule runs its part as
// nobody. Run as an ordinary user, the same part runs in the test itself.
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

}  // namespace vaskord::test
