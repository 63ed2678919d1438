#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <cerrno>

#include "base/SystemErrors.h"

using namespace Qt::StringLiterals;

namespace {

// The errnos a library read, a folder search or a file operation meets, each
// with the words that name it: an operator must learn the cause from them
// alone ("磁盘已满", not a number).
struct Worded {
    int error;
    const char16_t* names;
};
constexpr Worded kWorded[] = {
    {ENOENT, u"不存在"},         {ENOTDIR, u"不是文件夹"}, {EISDIR, u"是文件夹"},
    {EACCES, u"没有权限"},       {ELOOP, u"链接"},         {ENAMETOOLONG, u"路径过长"},
    {EEXIST, u"同名文件已存在"}, {ENOTEMPTY, u"不是空的"}, {ENXIO, u"不是普通文件"},
    {ESTALE, u"被替换或改动"},   {EXDEV, u"跨文件系统"},   {ENOSPC, u"磁盘已满"},
    {EDQUOT, u"配额"},           {EFBIG, u"文件过大"},     {EROFS, u"只读"},
    {EIO, u"输入输出错误"},      {EBUSY, u"正在使用"},     {EOPNOTSUPP, u"不支持"},
    {EMFILE, u"打开的文件过多"}, {ENOMEM, u"内存不足"},    {EINTR, u"中断"},
};

// Every wording is Chinese prose as the operator reads it everywhere: its own
// for each errno, naming it, never the fallback or a number, and with
// full-width punctuation only.
TEST(SystemErrorText, EachErrnoThatMattersHasItsOwnWords) {
    QSet<QString> seen;
    for (const Worded& worded : kWorded) {
        const QString text = vaskord::systemErrorText(worded.error);
        SCOPED_TRACE(worded.error);
        EXPECT_TRUE(text.contains(QString::fromUtf16(worded.names))) << text.toStdString();
        EXPECT_FALSE(text.contains(u"系统错误"_s)) << text.toStdString();
        for (const QChar c : text) {
            EXPECT_FALSE(c.isDigit()) << text.toStdString();
        }
        for (const QChar halfWidth : u",;:()"_s) {
            EXPECT_FALSE(text.contains(halfWidth)) << text.toStdString();
        }
        EXPECT_FALSE(seen.contains(text)) << "worded twice: " << text.toStdString();
        seen.insert(text);
    }
    // The two ways to be refused read the same, as do the two file tables.
    EXPECT_EQ(vaskord::systemErrorText(EPERM), vaskord::systemErrorText(EACCES));
    EXPECT_EQ(vaskord::systemErrorText(ENFILE), vaskord::systemErrorText(EMFILE));
}

// Any other errno is named by the symbol an administrator can look up, with
// its number; a number the system does not know, as an unknown error with its
// number. Neither reads like a count ("系统错误 28").
TEST(SystemErrorText, OtherErrnosAreNamedBySymbolAndNumber) {
    EXPECT_EQ(vaskord::systemErrorText(EINVAL), u"系统错误 EINVAL（错误号 22）"_s);
    EXPECT_EQ(vaskord::systemErrorText(ENOTCONN), u"系统错误 ENOTCONN（错误号 107）"_s);
    EXPECT_EQ(vaskord::systemErrorText(9999), u"未知的系统错误（错误号 9999）"_s);
    EXPECT_EQ(vaskord::systemErrorText(-1), u"未知的系统错误（错误号 -1）"_s);
}

}  // namespace
