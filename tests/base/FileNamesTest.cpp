#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "base/FileNames.h"
#include "base/PathChecks.h"

using namespace Qt::StringLiterals;

namespace {

struct NameCase {
    const char* name;
    QByteArray bytes;
    QString readable;  // as shown with GBK as the name encoding; null: GBK reads it
    QString escaped;   // as JSON carries the bytes
};

class FileNameBytes : public testing::TestWithParam<NameCase> {
protected:
    void TearDown() override { vaskord::setNameEncoding("GBK"); }
};

// Whatever the bytes, the text gives them back, and is shown without a
// broken character.
TEST_P(FileNameBytes, TextGivesTheBytesBackAndShowsReadably) {
    const NameCase& row = GetParam();
    const QString text = vaskord::fileNameText(row.bytes);
    EXPECT_EQ(vaskord::fileNameBytes(text), row.bytes);
    EXPECT_TRUE(vaskord::isFileNameText(text));
    if (!row.readable.isNull()) {
        EXPECT_EQ(vaskord::readablePath(text), row.readable);
    }
    EXPECT_TRUE(vaskord::readablePath(text).isValidUtf16());
    EXPECT_FALSE(vaskord::holdsRawBytes(vaskord::readablePath(text)));
    EXPECT_EQ(vaskord::escapedPath(text), row.escaped);
    EXPECT_EQ(vaskord::holdsRawBytes(text), row.escaped.contains(u'%') && !row.bytes.contains('%'));
}

const NameCase kNameCases[] = {
    {"Ascii", "/srv/songs/10023.mpg", u"/srv/songs/10023.mpg"_s, u"/srv/songs/10023.mpg"_s},
    {"Utf8", "/srv/\xe6\xad\x8c\xe6\x9b\xb2/\xf0\x9f\x8e\xa4.mpg", u"/srv/歌曲/🎤.mpg"_s,
     u"/srv/歌曲/🎤.mpg"_s},
    {"Percent", "/srv/100%/a.mpg", u"/srv/100%/a.mpg"_s, u"/srv/100%25/a.mpg"_s},
    {"GbkFolder", "/srv/\xb8\xe8\xc7\xfa/10023.mpg", u"/srv/歌曲/10023.mpg"_s,
     u"/srv/%B8%E8%C7%FA/10023.mpg"_s},
    // A GBK trail byte may be ASCII: the name is decoded as a whole.
    {"GbkAsciiTrail", "/srv/\x81\x40/x", u"/srv/丂/x"_s, u"/srv/%81@/x"_s},
    {"GbkFolderUtf8File", "/\xb8\xe8/\xe6\xad\x8c.mpg", u"/歌/歌.mpg"_s, u"/%B8%E8/歌.mpg"_s},
    {"InvalidEverywhere", "/srv/\xff/a\xff", u"/srv/\uFFFD/a\uFFFD"_s, u"/srv/%FF/a%FF"_s},
    // No UTF-8, though each looks like it: carried as bytes all the same.
    {"Overlong", "/\xc0\xaf", {}, u"/%C0%AF"_s},
    {"EncodedSurrogate", "/\xed\xa0\x80", {}, u"/%ED%A0%80"_s},
    {"CutShort", "/\xe6\xad\xff", u"/\uFFFD\uFFFD\uFFFD"_s, u"/%E6%AD%FF"_s},
    {"AboveUnicode", "/\xf4\x90\x80\x80", {}, u"/%F4%90%80%80"_s},
};

INSTANTIATE_TEST_SUITE_P(Cases, FileNameBytes, testing::ValuesIn(kNameCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FileNameBytes, TextThatSpellsNoBytesNamesNoFile) {
    for (const QString& text : {u"/srv/\xD800x"_s, u"/srv/\xDC00"_s, u"/srv/\xDC7F"_s}) {
        EXPECT_FALSE(vaskord::isFileNameText(text));
        EXPECT_TRUE(vaskord::fileNameBytes(text).isEmpty());
    }
}

TEST(FileNameBytes, NameEncodingChoosesHowBytesAreShown) {
    const QString big5 = vaskord::fileNameText("/\xba\x71\xa6\xb1");  // 歌曲 in Big5
    EXPECT_FALSE(vaskord::setNameEncoding("NO-SUCH-ENCODING"));
    EXPECT_FALSE(vaskord::isNameEncoding(""));
    EXPECT_EQ(vaskord::nameEncoding(), "GBK");
    EXPECT_NE(vaskord::readablePath(big5), u"/歌曲"_s);
    ASSERT_TRUE(vaskord::setNameEncoding("BIG5"));
    EXPECT_EQ(vaskord::readablePath(big5), u"/歌曲"_s);
    // A message naming a path decodes the path's bytes, not the words.
    const QString message =
        u"无法删除 "_s + vaskord::fileNameText("/\xba\x71\xa6\xb1") + u"：权限不够"_s;
    EXPECT_EQ(vaskord::readablePath(message), u"无法删除 /歌曲：权限不够"_s);
    EXPECT_EQ(vaskord::visiblePath(message + u'\n'), u"无法删除 /歌曲：权限不够\\x0A"_s);
    ASSERT_TRUE(vaskord::setNameEncoding("GBK"));
}

}  // namespace
