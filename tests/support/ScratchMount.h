#pragma once

#include <QString>
#include <QtGlobal>
#include <string>

// A small tmpfs mounted for one test: a second file system to move files
// across, one that fills up, or one that is read-only. The mount lives in a
// mount namespace of this test process only, so nothing outlives the test,
// even a crash. As root (CI) the namespace is all it takes; an ordinary user
// gets one in a user namespace of the process's own, where unprivileged user
// namespaces are allowed. Where neither works mount() says no and the test
// falls back or skips, saying why (whyNot()).
namespace vaskord::test {

class ScratchMount {
public:
    ScratchMount() = default;
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    // Mounts a tmpfs of `bytes` on the existing folder `path`.
    bool mount(const QString& path, qint64 bytes, bool readOnly = false);

    // Why the last mount() said no, to skip with: "cannot mount a tmpfs
    // here: " and the cause.
    static std::string whyNot();

private:
    QString m_path;
};

// Puts this process in a mount namespace of its own, private from "/" down,
// once; `inside` is any existing folder. False where that cannot be done.
bool privateMountNamespace(const QString& inside);

}  // namespace vaskord::test

using vaskord::test::ScratchMount;
