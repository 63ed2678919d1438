#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "TempTree.h"
#include "core/FileSizes.h"
#include "core/SongDeletion.h"
#include "tests/CaseName.h"

using namespace Qt::StringLiterals;

namespace {

struct SizeCase {
    const char* name;
    qint64 bytes;
    QString text;
};

class SizeTextTest : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeTextTest, ReadsAsTheOperatorExpects) {
    EXPECT_EQ(vaskord::sizeText(GetParam().bytes), GetParam().text);
}

constexpr qint64 kKB = 1024;
constexpr qint64 kMB = kKB * 1024;
constexpr qint64 kGB = kMB * 1024;

INSTANTIATE_TEST_SUITE_P(
    Cases, SizeTextTest,
    testing::Values(SizeCase{"Nothing", 0, u"0 字节"_s},
                    SizeCase{"JustBytes", 1023, u"1023 字节"_s},
                    SizeCase{"OneKilobyte", kKB, u"1.0 KB"_s},
                    SizeCase{"HalfStep", kKB + kKB / 2, u"1.5 KB"_s},
                    SizeCase{"TypicalSong", 42 * kMB + 300 * kKB, u"42.3 MB"_s},
                    SizeCase{"DiskCleanup", 3 * kGB + kGB / 5, u"3.2 GB"_s},
                    // Rounding up to the next unit shows that unit, never "1024.0".
                    SizeCase{"RoundsIntoTheNextUnit", kGB - kKB, u"1.0 GB"_s},
                    SizeCase{"JustBelowRoundingUp", kGB - kMB, u"1023.0 MB"_s},
                    SizeCase{"Terabytes", 5 * kGB * 1024 + 512 * kGB, u"5.5 TB"_s},
                    SizeCase{"LargestFigure", std::numeric_limits<qint64>::max(), u"8192.0 PB"_s}),
    [](const auto& row) { return std::string(row.param.name); });

struct TypedSizeCase {
    const char* name;
    QString text;
    std::optional<qint64> bytes;  // nothing: refused
};

class TypedSizeTest : public testing::TestWithParam<TypedSizeCase> {};

TEST_P(TypedSizeTest, ReadsWhatSizeTextWrites) {
    EXPECT_EQ(vaskord::parseSizeText(GetParam().text), GetParam().bytes);
}

constexpr qint64 kTB = kGB * 1024;

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedSizeTest,
    testing::Values(TypedSizeCase{"PlainBytes", u"4096"_s, 4096},
                    TypedSizeCase{"Megabytes", u"500M"_s, 500 * kMB},
                    TypedSizeCase{"Gigabytes", u"20G"_s, 20 * kGB},
                    TypedSizeCase{"FractionExact", u"1.5T"_s, kTB + kTB / 2},
                    TypedSizeCase{"AsPrinted", u"134.1 MB"_s, (1341 * kMB + 9) / 10},
                    TypedSizeCase{"LowerCaseUnit", u"2k"_s, 2 * kKB},
                    TypedSizeCase{"ByteUnit", u"7 B"_s, 7},
                    TypedSizeCase{"BytesAsPrinted", u"1023 字节"_s, 1023},
                    // A part of a byte is a whole byte: the file holding it is whole.
                    TypedSizeCase{"FractionOfAByteRoundsUp", u"0.001K"_s, 2},
                    TypedSizeCase{"LeadingZeros", u"0000000000000000000001G"_s, kGB},
                    TypedSizeCase{"LargestFigure", u"8191.99999999P"_s, 9223372036843516809},
                    TypedSizeCase{"Zero", u"0M"_s, std::nullopt},
                    TypedSizeCase{"AboveAnyFileSystem", u"8192P"_s, std::nullopt},
                    TypedSizeCase{"TooManyDigits", u"1234567890123456789"_s, std::nullopt},
                    TypedSizeCase{"Negative", u"-1G"_s, std::nullopt},
                    TypedSizeCase{"Empty", u""_s, std::nullopt},
                    TypedSizeCase{"UnitOnly", u"G"_s, std::nullopt},
                    TypedSizeCase{"BarePoint", u".G"_s, std::nullopt},
                    TypedSizeCase{"PointWithoutFraction", u"1.G"_s, std::nullopt},
                    TypedSizeCase{"DecimalUnit", u"1GiB"_s, std::nullopt},
                    TypedSizeCase{"TwoBlanks", u"1  G"_s, std::nullopt},
                    TypedSizeCase{"TrailingBlank", u"500 "_s, std::nullopt},
                    TypedSizeCase{"Exponent", u"1e3"_s, std::nullopt},
                    TypedSizeCase{"TwoUnits", u"1BB"_s, std::nullopt},
                    TypedSizeCase{"FullWidthDigits", u"５G"_s, std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

// Counts read as the summary line above them writes them: ungrouped.
TEST(Totals, CountsUngroupedAndNameTheUnit) {
    EXPECT_EQ(vaskord::listedTotal(1000, 3 * kGB + kGB / 5), u"共 1000 个文件，3.2 GB"_s);
    EXPECT_EQ(vaskord::listedTotal(0, 0), u"共 0 个文件，0 字节"_s);
    EXPECT_EQ(vaskord::listedTotal(1234567, kKB), u"共 1234567 个文件，1.0 KB"_s);
    EXPECT_EQ(vaskord::freedTotal(3 * kGB + kGB / 5), u"释放空间：3.2 GB"_s);
}

// Every row ticked; the paths are the listing's.
class AllTicked final : public vaskord::TickedRows {
public:
    explicit AllTicked(QStringList paths) : m_paths(std::move(paths)) {}
    int count() const override { return static_cast<int>(m_paths.size()); }
    bool isTicked(int) const override { return true; }
    QString path(int row) const override { return m_paths.at(row); }
    void removeRow(int row) override { m_paths.removeAt(row); }

private:
    QStringList m_paths;
};

qint64 blocksOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return static_cast<qint64>(st.st_blocks) * 512;
}

// The space a deletion reports is what the disk got back: not a link's
// target, not the data another hard link still holds, not a sparse file's
// holes; the length moved away is counted apart.
TEST(FreedBytes, CountOnlyBlocksTheDiskGetsBack) {
    TempTree t;
    ASSERT_TRUE(t.isValid());
    t.file(u"歌曲/10023.mpg"_s, QByteArray(5000, 'a'));
    t.file(u"别处/10024.mpg"_s, QByteArray(7000, 'b'));
    t.link(u"歌曲/10024.mpg"_s, t.path(u"别处/10024.mpg"_s));
    t.file(u"歌曲/10025.mpg"_s, QByteArray(3000, 'c'));
    t.setMode(u"歌曲/10025.mpg"_s, 0444);
    t.file(u"歌曲/10027.mpg"_s, QByteArray(9000, 'd'));
    ASSERT_EQ(::link(QFile::encodeName(t.path(u"歌曲/10027.mpg"_s)).constData(),
                     QFile::encodeName(t.path(u"别处/硬链接.mpg"_s)).constData()),
              0);
    constexpr qint64 kSparseLength = qint64(64) << 20;
    {
        QFile sparse(t.path(u"歌曲/10028.mpg"_s));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.seek(kSparseLength - 1));
        ASSERT_EQ(sparse.write("x", 1), 1);
    }
    const qint64 expected =
        blocksOf(t.path(u"歌曲/10023.mpg"_s)) + blocksOf(t.path(u"歌曲/10028.mpg"_s));
    ASSERT_LT(blocksOf(t.path(u"歌曲/10028.mpg"_s)), kSparseLength) << "no sparse files here";

    AllTicked rows({t.path(u"歌曲/10023.mpg"_s), t.path(u"歌曲/10024.mpg"_s),
                    t.path(u"歌曲/10025.mpg"_s), t.path(u"歌曲/10026.mpg"_s),
                    t.path(u"歌曲/10027.mpg"_s), t.path(u"歌曲/10028.mpg"_s)});
    const vaskord::DeletionCounts counts = vaskord::deleteTickedSongFiles(rows);
    EXPECT_EQ(counts.deleted, 4);
    EXPECT_EQ(counts.failed, 2);
    EXPECT_EQ(counts.freedBytes, expected)
        << "the link went, its target stays; the protected song stays; the hard-linked data "
           "stays; only the sparse file's written block was freed";
    EXPECT_EQ(counts.takenBytes, 5000 + 9000 + kSparseLength);
    EXPECT_TRUE(t.holds(u"别处/10024.mpg"_s));
    EXPECT_TRUE(t.holds(u"别处/硬链接.mpg"_s));
}

}  // namespace
