#pragma once

#include <QString>
#include <QtGlobal>

// A small tmpfs mounted for one test: a second file system to move files
// across, one that fills up, or one that is read-only. The mount lives in a
// mount namespace of this test process only, so nothing outlives the test,
// even a crash. Needs root (CI runs as root); without it mount() says no and
// the test falls back or skips, saying why.
namespace vaskord::test {

class ScratchMount {
public:
    ScratchMount() = default;
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    // Mounts a tmpfs of `bytes` on the existing folder `path`.
    bool mount(const QString& path, qint64 bytes, bool readOnly = false);

private:
    QString m_path;
};

// Puts this process in a mount namespace of its own, private from "/" down,
// once; `inside` is any existing folder. False where that cannot be done.
bool privateMountNamespace(const QString& inside);

}  // namespace vaskord::test

using vaskord::test::ScratchMount;
