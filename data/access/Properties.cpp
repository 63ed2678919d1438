// The database's own properties, as Access keeps them.
//
// They are the property block (column LvProp, a long binary value) of the
// catalog row named MSysDb. A block begins with "MR2\0" (Jet 4 and later) or
// "KKD\0" (Jet 3), then holds chunks, each [length:4, itself included]
// [kind:2]. Kind 0x80 lists the property names, each [length:2][name: UTF-16
// in Jet 4, the file's code page in Jet 3]. Kind 0x00 (the object's own
// properties) and 0x01 (a column's) give values: [length:4][owner name, when
// the length is over 6], then entries [length:2][flags:1][type:1, a column
// type code][name index:2][size:2][value bytes]. Access writes the setting
// of its query window's wildcards as "ANSI Query Mode", a Long 0 (ANSI-89)
// or 1 (ANSI-92); a file Access never set has none.

#include <QString>
#include <cstring>
#include <string>
#include <vector>

#include "data/Errors.h"
#include "data/access/Database.h"
#include "data/access/LittleEndian.h"

namespace vaskord::data {

namespace {

constexpr std::uint16_t kNameList = 0x80;
constexpr std::uint16_t kOwnValues = 0x00;

// Reads one property block; every length is checked against what holds it.
class PropertyBlock {
public:
    PropertyBlock(const Database& db, const std::string& bytes)
        : m_db(db),
          m_data(reinterpret_cast<const std::uint8_t*>(bytes.data())),
          m_size(bytes.size()) {}

    // The whole number the object's own properties give `wanted`, if any.
    std::optional<qint64> ownWhole(const QString& wanted) const {
        if (m_size < 4 ||
            (std::memcmp(m_data, "MR2", 4) != 0 && std::memcmp(m_data, "KKD", 4) != 0)) {
            damaged();
        }
        std::vector<QString> names;
        std::optional<qint64> found;
        std::size_t at = 4;
        while (at < m_size) {
            need(at, 6, m_size);
            const std::size_t end = at + u32(m_data + at);
            const std::uint16_t kind = u16(m_data + at + 4);
            if (end < at + 6 || end > m_size) {
                damaged();
            }
            if (kind == kNameList) {
                names = readNames(at + 6, end);
            } else if (kind == kOwnValues) {
                readValues(at + 6, end, names, wanted, found);
            }
            at = end;
        }
        return found;
    }

private:
    [[noreturn]] void damaged() const {
        raise(QStringLiteral("数据库文件已损坏：数据库属性无法读取（%1）。").arg(m_db.path()));
    }
    void need(std::size_t at, std::size_t bytes, std::size_t end) const {
        if (at + bytes > end) {
            damaged();
        }
    }

    std::vector<QString> readNames(std::size_t at, std::size_t end) const {
        std::vector<QString> names;
        while (at < end) {
            need(at, 2, end);
            const std::size_t length = u16(m_data + at);
            need(at + 2, length, end);
            names.push_back(m_db.decodeText(m_data + at + 2, length));
            at += 2 + length;
        }
        return names;
    }

    void readValues(std::size_t at, std::size_t end, const std::vector<QString>& names,
                    const QString& wanted, std::optional<qint64>& found) const {
        need(at, 4, end);
        const std::size_t owner = u32(m_data + at);
        if (owner < 4) {
            damaged();
        }
        need(at, owner, end);
        if (owner > 6) {
            return;  // a named owner: not the object's own properties
        }
        at += owner;
        while (at < end) {
            need(at, 8, end);
            const std::size_t length = u16(m_data + at);
            const int type = m_data[at + 3];
            const std::size_t nameIndex = u16(m_data + at + 4);
            const std::size_t size = u16(m_data + at + 6);
            if (length < 8 || size > length - 8 || nameIndex >= names.size()) {
                damaged();
            }
            need(at, length, end);
            const std::uint8_t* value = m_data + at + 8;
            if (names[nameIndex].compare(wanted, Qt::CaseInsensitive) == 0) {
                // Boolean, Byte, Integer and Long, little-endian.
                if ((type == 1 || type == 2) && size >= 1) {
                    found = value[0];
                } else if (type == 3 && size >= 2) {
                    found = qint16(u16(value));
                } else if (type == 4 && size >= 4) {
                    found = qint32(u32(value));
                }
            }
            at += length;
        }
    }

    const Database& m_db;
    const std::uint8_t* m_data;
    std::size_t m_size;
};

}  // namespace

// The property block of the catalog row named MSysDb; empty when there is
// none (a file Access itself never opened).
std::string Database::databasePropertyBytes() {
    const std::unique_ptr<Table> catalog = readDefinition(QStringLiteral("MSysObjects"), 2);
    const int nameColumn = catalog->columnIndex(QStringLiteral("Name"));
    const int propertyColumn = catalog->columnIndex(QStringLiteral("LvProp"));
    std::string bytes;
    if (nameColumn < 0 || propertyColumn < 0) {
        return bytes;
    }
    const Column& name = catalog->columns[std::size_t(nameColumn)];
    const Column& properties = catalog->columns[std::size_t(propertyColumn)];
    std::vector<RowLocation> rows;
    for (const std::uint32_t page : catalog->dataPages) {
        rows.clear();
        rowsOfPage(*catalog, page, rows);
        for (const RowLocation& location : rows) {
            const RowReader row(*this, *catalog, location);
            const Value text = value(row, name);
            if (std::holds_alternative<QString>(text) &&
                std::get<QString>(text).compare(u"MSysDb", Qt::CaseInsensitive) == 0) {
                readLongValue(properties, row.field(properties), bytes);
                return bytes;
            }
        }
    }
    return bytes;
}

bool Database::ansi92QueryMode() {
    if (!m_ansi92) {
        const std::string bytes = databasePropertyBytes();
        m_ansi92 = !bytes.empty() &&
                   PropertyBlock(*this, bytes).ownWhole(QStringLiteral("ANSI Query Mode")) == 1;
    }
    return *m_ansi92;
}

}  // namespace vaskord::data
