// The one place an errno becomes words. Each caller puts in front what it
// was doing ("打开歌库失败：") and, where it has one, the path; the cause reads
// the same wherever it arises.

#include "base/SystemErrors.h"

#include <cerrno>

using namespace Qt::StringLiterals;

namespace vaskord {

QString systemErrorText(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return u"磁盘空间不足"_s;
        case EROFS:
            return u"文件系统只读"_s;
        case EACCES:
        case EPERM:
            return u"没有权限"_s;
        case ENOENT:
            return u"文件或文件夹不存在"_s;
        case EEXIST:
            return u"同名文件已存在"_s;
        case ENOTDIR:
            return u"路径中有不是文件夹的部分"_s;
        case ELOOP:
            return u"路径中有链接, 未跟随"_s;
        case EISDIR:
            return u"是文件夹, 不是文件"_s;
        case ENXIO:
            return u"不是普通文件 (没有读取方的管道或设备)"_s;
        case ESTALE:
            return u"文件在处理期间被替换或改动"_s;
        case EIO:
            return u"读写错误"_s;
        case EXDEV:
            return u"不能跨文件系统移动"_s;
        case ENAMETOOLONG:
            return u"路径过长"_s;
        case EINTR:
            return u"被中断"_s;
        default:
            return u"系统错误 "_s + QString::number(error);
    }
}

}  // namespace vaskord
