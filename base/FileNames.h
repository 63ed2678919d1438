#pragma once

// File names carried as text without losing a byte. Linux names are bytes;
// most are UTF-8, but a disk filled from Windows machines holds names whose
// bytes are GBK. Such a name is kept in a QString with each byte that is no
// part of valid UTF-8 written as the lone surrogate U+DC80 + byte, which no
// valid UTF-8 ever decodes to; encoding gives the very same bytes back. The
// text form is for carrying only: it is shown through readablePath().

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vaskord {

// The bytes of a file name or path as text, losing nothing.
QString fileNameText(QByteArrayView bytes);

// The bytes fileNameText() was given, for a system call. A character that no
// file name spells (an unpaired surrogate other than an escaped byte) makes
// the answer empty, so that it names no file rather than another one.
QByteArray fileNameBytes(QStringView text);

// Whether fileNameBytes() can give the text's bytes.
bool isFileNameText(QStringView text);

// Whether the text carries bytes that were no UTF-8.
bool holdsRawBytes(QStringView text);

// The encoding names that are no UTF-8 are read in when shown, an iconv
// name such as "GBK" (the default), "GB18030", "BIG5" or "SHIFT_JIS", for the
// whole process. False, and nothing changes, for one iconv does not know.
bool setNameEncoding(const QByteArray& name);
bool isNameEncoding(const QByteArray& name);
QByteArray nameEncoding();

// The path as an operator reads it: each part between "/" that is UTF-8 as it
// stands; a part that is not, decoded from the name encoding where its bytes
// are valid there, else with U+FFFD for each byte that is no UTF-8.
QString readablePath(QStringView text);

// The path's bytes as text that a script reads back exactly: UTF-8 as it
// stands, "%" and each byte that is no UTF-8 as "%XX" (upper-case hex), as a
// URL path escapes them.
QString escapedPath(QStringView text);

}  // namespace vaskord
