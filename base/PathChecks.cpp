// Checks on a path as text before it reaches a system call. A name that was
// no UTF-8 on disk comes back as other bytes once it has been text, and a
// control character cannot be shown on one line: both are caught here.

#include "base/PathChecks.h"

#include "base/FileNames.h"

using namespace Qt::StringLiterals;

namespace vaskord {

bool holdsUndecodedBytes(const QString& path) {
    // Decoding puts U+FFFD where bytes were no UTF-8, and encoding the text
    // back gives other bytes than the file system holds.
    return path.contains(QChar::ReplacementCharacter);
}

QString visiblePath(const QString& path) {
    QString shown;
    shown.reserve(path.size());
    for (const QChar c : readablePath(path)) {
        if (c.category() == QChar::Other_Control) {
            shown += u"\\x"_s + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        } else {
            shown += c;
        }
    }
    return shown;
}

QString undecodedPathText(const QString& path) {
    // Technical names stay quoted, as the operator types them.
    return u"路径 "_s + visiblePath(path) +
           u" 的名称不是 'UTF-8' 编码（多半是在 'Windows' 下写入的 'GBK' 名称），无法使用；"
           u"请先用命令 'convmv -f gbk -t utf-8 --notest' 把它改为 'UTF-8' 名称。"_s;
}

QString libraryPathProblem(const QString& path) {
    return holdsUndecodedBytes(path) ? undecodedPathText(path) : QString();
}

}  // namespace vaskord
