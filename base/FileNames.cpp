// File names as text that gives their bytes back: a strict UTF-8 decoder
// that escapes each stray byte as a lone surrogate (the way Python's
// "surrogateescape" does), its inverse, and the two forms shown outside the
// program: decoded for reading, percent-escaped for scripts.

#include "base/FileNames.h"

#include <iconv.h>

#include <cerrno>
#include <string>

using namespace Qt::StringLiterals;

namespace vaskord {

namespace {

constexpr char16_t kFirstEscape = 0xDC80;  // stands for byte 0x80; 0xDCFF for 0xFF

QByteArray g_nameEncoding = "GBK";

bool continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at`, or 0. Overlong forms,
// encoded surrogates and code points above U+10FFFF are no UTF-8: decoding
// them would give text that encodes to other bytes.
std::size_t sequenceAt(QByteArrayView bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
    };
    const unsigned char b0 = byte(at);
    if (b0 < 0x80) {
        return 1;
    }
    const unsigned char b1 = byte(at + 1);
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        return continuation(b1) ? 2 : 0;
    }
    const unsigned char b2 = byte(at + 2);
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const bool secondOk = b0 == 0xE0   ? b1 >= 0xA0 && b1 <= 0xBF
                              : b0 == 0xED ? b1 >= 0x80 && b1 <= 0x9F
                                           : continuation(b1);
        return secondOk && continuation(b2) ? 3 : 0;
    }
    const unsigned char b3 = byte(at + 3);
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const bool secondOk = b0 == 0xF0   ? b1 >= 0x90 && b1 <= 0xBF
                              : b0 == 0xF4 ? b1 >= 0x80 && b1 <= 0x8F
                                           : continuation(b1);
        return secondOk && continuation(b2) && continuation(b3) ? 4 : 0;
    }
    return 0;
}

bool isUtf8(QByteArrayView bytes) {
    for (qsizetype i = 0; i < bytes.size();) {
        const std::size_t length = sequenceAt(bytes, i);
        if (length == 0) {
            return false;
        }
        i += qsizetype(length);
    }
    return true;
}

bool isEscapedByte(char16_t c) {
    return c >= kFirstEscape && c <= kFirstEscape + 0x7F;
}

// The part decoded from the name encoding; empty when its bytes are not
// valid there (or iconv cannot read that encoding).
QString decodedFrom(const QByteArray& encoding, QByteArrayView part) {
    const iconv_t converter = ::iconv_open("UTF-8", encoding.constData());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return {};
    }
    std::string out(std::size_t(part.size()) * 4 + 4, '\0');
    char* in = const_cast<char*>(part.data());
    std::size_t inLeft = std::size_t(part.size());
    char* outAt = out.data();
    std::size_t outLeft = out.size();
    const std::size_t converted = ::iconv(converter, &in, &inLeft, &outAt, &outLeft);
    ::iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1) || inLeft != 0) {
        return {};
    }
    out.resize(out.size() - outLeft);
    return QString::fromStdString(out);
}

// A part that is neither UTF-8 nor the name encoding as a whole, such as a
// message that names a path: each run of bytes that are no UTF-8 decoded
// alone where it can be, else U+FFFD for each of its bytes.
QString readableRuns(QByteArrayView part) {
    QString shown;
    qsizetype i = 0;
    while (i < part.size()) {
        // A byte of "@" to "~" after a stray byte may end its character (GBK
        // and Big5 trail bytes do), so it joins the run.
        qsizetype end = i;
        bool afterStray = false;
        while (end < part.size()) {
            const auto b = static_cast<unsigned char>(part[end]);
            const bool stray = sequenceAt(part, end) == 0;
            if (!stray && !(afterStray && b >= 0x40 && b <= 0x7E)) {
                break;
            }
            afterStray = stray;
            ++end;
        }
        if (end > i) {
            const QByteArrayView run = part.sliced(i, end - i);
            const QString decoded = decodedFrom(g_nameEncoding, run);
            shown += decoded.isEmpty() ? QString(run.size(), QChar::ReplacementCharacter) : decoded;
            i = end;
            continue;
        }
        const qsizetype length = qsizetype(sequenceAt(part, i));
        shown += QString::fromUtf8(part.sliced(i, length));
        i += length;
    }
    return shown;
}

}  // namespace

QString fileNameText(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    qsizetype start = 0;  // of the valid run not yet appended
    for (qsizetype i = 0; i < bytes.size();) {
        const std::size_t length = sequenceAt(bytes, i);
        if (length != 0) {
            i += qsizetype(length);
            continue;
        }
        text += QString::fromUtf8(bytes.sliced(start, i - start));
        text += QChar(char16_t(kFirstEscape + (static_cast<unsigned char>(bytes[i]) - 0x80)));
        start = ++i;
    }
    text += QString::fromUtf8(bytes.sliced(start));
    return text;
}

QByteArray fileNameBytes(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!QChar::isSurrogate(c)) {
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (!isEscapedByte(c)) {
            return {};
        }
        bytes += text.sliced(start, i - start).toUtf8();
        bytes += char(0x80 + (c - kFirstEscape));
        start = i + 1;
    }
    bytes += text.sliced(start).toUtf8();
    return bytes;
}

bool isFileNameText(QStringView text) {
    return text.isEmpty() || !fileNameBytes(text).isEmpty();
}

bool holdsRawBytes(QStringView text) {
    for (const QChar c : text) {
        if (isEscapedByte(c.unicode())) {
            return true;
        }
    }
    return false;
}

bool isNameEncoding(const QByteArray& name) {
    if (name.isEmpty() || name.contains('\0') || name.contains('/')) {
        return false;
    }
    const iconv_t converter = ::iconv_open("UTF-8", name.constData());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    ::iconv_close(converter);
    return true;
}

bool setNameEncoding(const QByteArray& name) {
    if (!isNameEncoding(name)) {
        return false;
    }
    g_nameEncoding = name;
    return true;
}

QByteArray nameEncoding() {
    return g_nameEncoding;
}

QString readablePath(QStringView text) {
    if (!holdsRawBytes(text)) {
        return text.toString();
    }
    const QByteArray bytes = fileNameBytes(text);
    QString shown;
    // Part by part: a folder named in GBK may hold files named in UTF-8.
    qsizetype start = 0;
    for (;;) {
        const qsizetype slash = bytes.indexOf('/', start);
        const QByteArrayView part =
            QByteArrayView(bytes).sliced(start, (slash < 0 ? bytes.size() : slash) - start);
        if (isUtf8(part)) {
            shown += QString::fromUtf8(part);
        } else if (const QString decoded = decodedFrom(g_nameEncoding, part); !decoded.isEmpty()) {
            shown += decoded;
        } else {
            shown += readableRuns(part);
        }
        if (slash < 0) {
            break;
        }
        shown += u'/';
        start = slash + 1;
    }
    return shown;
}

QString escapedPath(QStringView text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'%') {
            escaped += u"%25"_s;
        } else if (isEscapedByte(c.unicode())) {
            escaped += u'%' + QString::number(0x80 + (c.unicode() - kFirstEscape), 16).toUpper();
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace vaskord
