#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <cerrno>

#include "base/SystemErrors.h"

using namespace Qt::StringLiterals;

namespace {

// The errnos a library read, a folder search or a file operation meets.
constexpr int kWorded[] = {ENOENT,    ENOTDIR, EISDIR, EACCES,     ELOOP,  ENAMETOOLONG, EEXIST,
                           ENOTEMPTY, ENXIO,   ESTALE, EXDEV,      ENOSPC, EDQUOT,       EFBIG,
                           EROFS,     EIO,     EBUSY,  EOPNOTSUPP, EMFILE, ENOMEM,       EINTR};

// Every wording is Chinese prose as the operator reads it everywhere: its own
// for each errno, never the fallback, and with full-width punctuation only.
TEST(SystemErrorText, EachErrnoThatMattersHasItsOwnWords) {
    QSet<QString> seen;
    for (const int error : kWorded) {
        const QString text = vaskord::systemErrorText(error);
        SCOPED_TRACE(error);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(u"系统错误"_s)) << text.toStdString();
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

// Any other errno is named by its number and the symbol an administrator can
// look up; a number the system does not know, by its number alone.
TEST(SystemErrorText, OtherErrnosAreNamedByNumberAndSymbol) {
    EXPECT_EQ(vaskord::systemErrorText(EINVAL), u"系统错误 22（EINVAL）"_s);
    EXPECT_EQ(vaskord::systemErrorText(ENOTCONN), u"系统错误 107（ENOTCONN）"_s);
    EXPECT_EQ(vaskord::systemErrorText(9999), u"系统错误 9999"_s);
    EXPECT_EQ(vaskord::systemErrorText(-1), u"系统错误 -1"_s);
}

}  // namespace
