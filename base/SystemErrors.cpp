// The one place an errno becomes words. Each caller puts in front what it
// was doing ("打开歌库失败：") and, where it has one, the path; the cause reads
// the same wherever it arises. The errnos a library read, a folder search or
// a file operation meets each have their own wording; any other is named by
// its symbol and its number, which an administrator can look up.

#include "base/SystemErrors.h"

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace vaskord {

QString systemErrorText(int error) {
    switch (error) {
        case ENOENT:
            return u"文件或文件夹不存在"_s;
        case ENOTDIR:
            return u"路径中有不是文件夹的部分"_s;
        case EISDIR:
            return u"是文件夹，不是文件"_s;
        case EACCES:
        case EPERM:
            return u"没有权限"_s;
        case ELOOP:
            // Both a link met where none is followed and a chain of links too
            // long to follow.
            return u"路径中有无法跟随的链接"_s;
        case ENAMETOOLONG:
            return u"路径过长"_s;
        case EEXIST:
            return u"同名文件已存在"_s;
        case ENOTEMPTY:
            return u"文件夹不是空的"_s;
        case ENXIO:
            return u"不是普通文件（没有读取方的管道或设备）"_s;
        case ESTALE:
            return u"文件在处理期间被替换或改动"_s;
        case EXDEV:
            return u"不能跨文件系统移动"_s;
        case ENOSPC:
            return u"磁盘已满"_s;
        case EDQUOT:
            return u"磁盘配额已用完"_s;
        case EFBIG:
            return u"文件过大"_s;
        case EROFS:
            return u"文件系统只读"_s;
        case EIO:
            return u"输入输出错误（磁盘读写出错）"_s;
        case EBUSY:
            return u"文件或文件夹正在使用中"_s;
        case EOPNOTSUPP:
            return u"文件系统不支持该操作"_s;
        case EMFILE:
        case ENFILE:
            return u"打开的文件过多"_s;
        case ENOMEM:
            return u"内存不足"_s;
        case EINTR:
            return u"操作被中断"_s;
        default:
            break;
    }
    // The symbol leads: it is what an administrator searches for, and a bare
    // number reads like a count.
    const char* name = ::strerrorname_np(error);
    if (name == nullptr) {
        return u"未知的系统错误（错误号 "_s + QString::number(error) + u'）';
    }
    return u"系统错误 "_s + QString::fromLatin1(name) + u"（错误号 "_s + QString::number(error) +
           u'）';
}

}  // namespace vaskord
