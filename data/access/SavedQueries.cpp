// Saved queries: Jet keeps no SQL text for them. A query is a catalog row of
// MSysObjects (Type 5) and, in the system table MSysQueries, a set of rows
// carrying its Id in ObjectId, each one attribute of the query:
//
//   Attribute  what             Name1 / Name2 / Expression / Flag
//   0, 255     start, end       -
//   1          type             target table / - / DDL or pass-through text / kind 1..9
//   2          parameter        name / - / - / data type (LvExtra: text size)
//   3          select flags     TOP n / - / - / 1 *, 2 DISTINCT, 4 owner access,
//                                               8 DISTINCTROW, 16 TOP, 32 PERCENT;
//                                               for a union 2 = UNION (not ALL)
//   5          table            name / alias / a subquery's SQL
//   6          column           alias / target column / expression / crosstab
//                                               1 pivot, 2 row heading
//   7          join             left table / right table / ON / 1 inner, 2 left, 3 right
//   8, 10      WHERE, HAVING    - / - / condition
//   9          GROUP BY         - / - / expression / crosstab 2 row heading
//   11         ORDER BY         "D" descending / - / expression
//
// A union keeps its two parts as table rows named X7YZ_____1 and X7YZ_____2.
// The SQL is put back together in the order Access writes it.

#include "data/access/SavedQueries.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <map>
#include <optional>

#include "data/Errors.h"
#include "data/access/Database.h"

namespace vaskord::data {

namespace {

constexpr int kTypeAttribute = 1;
constexpr int kParameterAttribute = 2;
constexpr int kFlagAttribute = 3;
constexpr int kTableAttribute = 5;
constexpr int kColumnAttribute = 6;
constexpr int kJoinAttribute = 7;
constexpr int kWhereAttribute = 8;
constexpr int kGroupByAttribute = 9;
constexpr int kHavingAttribute = 10;
constexpr int kOrderByAttribute = 11;

constexpr int kSelectStar = 0x01;
constexpr int kDistinct = 0x02;
constexpr int kDistinctRow = 0x08;
constexpr int kTop = 0x10;
constexpr int kPercent = 0x20;
constexpr int kUnionDistinct = 0x02;
constexpr int kCrosstabPivot = 0x01;
constexpr int kCrosstabRowHeading = 0x02;
constexpr int kAppendValue = 0x8000;

struct Attribute {
    int attribute = -1;
    std::optional<QString> expression;
    std::optional<QString> name1;
    std::optional<QString> name2;
    std::optional<qint64> flag;
    std::optional<qint64> extra;
};

std::optional<QString> textField(const Value& v) {
    if (const auto* text = std::get_if<QString>(&v)) {
        return *text;
    }
    return std::nullopt;
}

std::optional<qint64> wholeField(const Value& v) {
    if (const auto* whole = std::get_if<qint64>(&v)) {
        return *whole;
    }
    return std::nullopt;
}

// A name part holding anything but letters, digits and _ goes in brackets.
QString quotedPart(const QString& part) {
    if (part.size() >= 2 && part.startsWith(u'[') && part.endsWith(u']')) {
        return part;
    }
    for (const QChar c : part) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_') {
            return u'[' + part + u']';
        }
    }
    return part;
}

QString quotedName(const QString& name, bool identifier) {
    if (!identifier) {
        return quotedPart(name);
    }
    QStringList parts = name.split(u'.');
    for (QString& part : parts) {
        part = quotedPart(part);
    }
    return parts.join(u'.');
}

QString withAlias(QString text, const std::optional<QString>& alias) {
    if (alias) {
        text += QStringLiteral(" AS ") + quotedName(*alias, false);
    }
    return text;
}

// A table of the FROM clause or joins of them, as Jackcess and Access nest
// them: each join row joins the two sources holding its tables.
struct FromPart {
    QString key;  // a table's name or alias
    QString text;
    std::shared_ptr<FromPart> left;
    std::shared_ptr<FromPart> right;
    qint64 joinType = 0;
    QStringList on;

    bool holds(const QString& table) const {
        if (left) {
            return left->holds(table) || right->holds(table);
        }
        return key.compare(table, Qt::CaseInsensitive) == 0;
    }

    QString sql(bool top) const {
        if (!left) {
            return text;
        }
        const QString kind = joinType == 2   ? QStringLiteral(" LEFT JOIN ")
                             : joinType == 3 ? QStringLiteral(" RIGHT JOIN ")
                                             : QStringLiteral(" INNER JOIN ");
        QString out = left->sql(false) + kind + right->sql(false) + QStringLiteral(" ON ");
        out += on.size() > 1 ? u'(' + on.join(QStringLiteral(") AND (")) + u')' : on.value(0);
        return top ? out : u'(' + out + u')';
    }
};

class QueryText {
public:
    QueryText(std::vector<Attribute> rows, qint64 objectFlags)
        : m_rows(std::move(rows)), m_objectFlags(objectFlags) {}

    SavedQueryKind kind() const {
        const Attribute* type = first(kTypeAttribute);
        const qint64 code = type && type->flag ? *type->flag : 0;
        if (code >= 1 && code <= 9) {
            return SavedQueryKind(code - 1);
        }
        switch (m_objectFlags & 0xF0) {
            case 0:
                return SavedQueryKind::Select;
            case 80:
                return SavedQueryKind::MakeTable;
            case 64:
                return SavedQueryKind::Append;
            case 48:
                return SavedQueryKind::Update;
            case 32:
                return SavedQueryKind::Delete;
            case 16:
                return SavedQueryKind::Crosstab;
            case 96:
                return SavedQueryKind::DataDefinition;
            case 112:
                return SavedQueryKind::PassThrough;
            case 128:
                return SavedQueryKind::Union;
            default:
                return SavedQueryKind::Unknown;
        }
    }

    QString sql() const {
        const SavedQueryKind k = kind();
        const Attribute* type = first(kTypeAttribute);
        if (k == SavedQueryKind::DataDefinition || k == SavedQueryKind::PassThrough) {
            return type && type->expression ? *type->expression : QString();
        }
        QString out = parameters();
        switch (k) {
            case SavedQueryKind::Select:
                out += selectText(true, {});
                break;
            case SavedQueryKind::MakeTable: {
                QString into = QStringLiteral(" INTO ");
                if (type && type->name1) {
                    into += quotedName(*type->name1, true);
                }
                out += selectText(true, into);
                break;
            }
            case SavedQueryKind::Append:
                out += appendText(type);
                break;
            case SavedQueryKind::Update:
                out += updateText();
                break;
            case SavedQueryKind::Delete:
                out += QStringLiteral("DELETE ") + selectText(false, {});
                break;
            case SavedQueryKind::Crosstab:
                out += crosstabText();
                break;
            case SavedQueryKind::Union:
                out += unionText();
                break;
            default:
                return {};
        }
        return out + u';';
    }

private:
    std::vector<const Attribute*> all(int attribute) const {
        std::vector<const Attribute*> found;
        for (const Attribute& row : m_rows) {
            if (row.attribute == attribute) {
                found.push_back(&row);
            }
        }
        return found;
    }
    const Attribute* first(int attribute) const {
        const auto found = all(attribute);
        return found.empty() ? nullptr : found.front();
    }
    qint64 flags() const {
        const Attribute* row = first(kFlagAttribute);
        return row && row->flag ? *row->flag : 0;
    }
    static bool has(const Attribute* row, qint64 mask) {
        return row->flag && (*row->flag & mask) != 0;
    }

    QString parameters() const {
        static const std::map<qint64, QString> kTypes = {
            {0, QStringLiteral("Value")},      {1, QStringLiteral("Bit")},
            {2, QStringLiteral("Byte")},       {3, QStringLiteral("Short")},
            {4, QStringLiteral("Long")},       {5, QStringLiteral("Currency")},
            {6, QStringLiteral("IEEESingle")}, {7, QStringLiteral("IEEEDouble")},
            {8, QStringLiteral("DateTime")},   {9, QStringLiteral("Binary")},
            {10, QStringLiteral("Text")},      {11, QStringLiteral("LongBinary")},
            {12, QStringLiteral("Memo")},      {15, QStringLiteral("Guid")},
        };
        QStringList declared;
        for (const Attribute* row : all(kParameterAttribute)) {
            const auto type = kTypes.find(row->flag.value_or(0));
            QString text = quotedName(row->name1.value_or(QString()), false) + u' ' +
                           (type == kTypes.end() ? QStringLiteral("Value") : type->second);
            if (row->flag.value_or(0) == 10 && row->extra.value_or(0) > 0) {
                text += QStringLiteral(" (%1)").arg(*row->extra);
            }
            declared << text;
        }
        return declared.isEmpty() ? QString()
                                  : QStringLiteral("PARAMETERS ") +
                                        declared.join(QStringLiteral(", ")) + QStringLiteral(";\n");
    }

    // DISTINCT or DISTINCTROW, then TOP: a query may have both.
    QString selectType() const {
        const qint64 f = flags();
        QString out;
        if (f & kDistinct) {
            out = QStringLiteral("DISTINCT ");
        } else if (f & kDistinctRow) {
            out = QStringLiteral("DISTINCTROW ");
        }
        if (f & kTop) {
            const Attribute* row = first(kFlagAttribute);
            out += QStringLiteral("TOP ") + row->name1.value_or(QString()) +
                   ((f & kPercent) ? QStringLiteral(" PERCENT ") : QStringLiteral(" "));
        }
        return out;
    }

    // Columns of a select: a crosstab's TRANSFORM and PIVOT rows are not.
    std::vector<const Attribute*> columnRows() const {
        std::vector<const Attribute*> rows;
        for (const Attribute* row : all(kColumnAttribute)) {
            if (kind() == SavedQueryKind::Crosstab && !has(row, kCrosstabRowHeading)) {
                continue;
            }
            if (kind() == SavedQueryKind::Append && has(row, kAppendValue)) {
                continue;
            }
            rows.push_back(row);
        }
        return rows;
    }

    QString fromText() const {
        std::vector<std::shared_ptr<FromPart>> parts;
        for (const Attribute* table : all(kTableAttribute)) {
            auto part = std::make_shared<FromPart>();
            QString text;
            if (table->expression) {
                const QString inner = table->expression->trimmed();
                text = inner.startsWith(QLatin1String("select"), Qt::CaseInsensitive)
                           ? u'(' + inner + u')'
                           : quotedPart(inner) + u'.';
            }
            if (table->name1) {
                text += quotedName(*table->name1, true);
            }
            part->text = withAlias(text, table->name2);
            part->key = table->name2 ? *table->name2 : table->name1.value_or(QString());
            parts.push_back(part);
        }
        for (const Attribute* join : all(kJoinAttribute)) {
            const QString from = join->name1.value_or(QString());
            const QString to = join->name2.value_or(QString());
            std::shared_ptr<FromPart> left;
            std::shared_ptr<FromPart> right;
            for (auto it = parts.begin(); it != parts.end() && (!left || !right);) {
                if (!left && (*it)->holds(from)) {
                    left = *it;
                    if (!right && (*it)->holds(to)) {
                        right = *it;
                        break;
                    }
                    it = parts.erase(it);
                } else if (!right && (*it)->holds(to)) {
                    right = *it;
                    it = parts.erase(it);
                } else {
                    ++it;
                }
            }
            const auto simple = [](const QString& name) {
                auto part = std::make_shared<FromPart>();
                part->key = name;
                part->text = quotedName(name, true);
                return part;
            };
            left = left ? left : simple(from);
            right = right ? right : simple(to);
            const QString on = join->expression.value_or(QString());
            if (left == right) {
                // A second condition between two tables already joined.
                if (left->left && left->joinType == join->flag.value_or(1)) {
                    left->on.prepend(on);
                }
                continue;
            }
            auto joined = std::make_shared<FromPart>();
            joined->left = left;
            joined->right = right;
            joined->joinType = join->flag.value_or(1);
            joined->on << on;
            parts.push_back(joined);
        }
        QStringList texts;
        for (const auto& part : parts) {
            texts << part->sql(true);
        }
        return texts.join(QStringLiteral(", "));
    }

    QString selectText(bool withSelect, const QString& into) const {
        QString out;
        if (withSelect) {
            out += QStringLiteral("SELECT ") + selectType();
        }
        QStringList columns;
        for (const Attribute* row : columnRows()) {
            columns << withAlias(row->expression.value_or(QString()), row->name1);
        }
        if (flags() & kSelectStar) {
            columns << QStringLiteral("*");
        }
        out += columns.join(QStringLiteral(", ")) + into;
        const QString from = fromText();
        if (!from.isEmpty()) {
            out += QStringLiteral("\nFROM ") + from;
        }
        if (const Attribute* where = first(kWhereAttribute); where && where->expression) {
            out += QStringLiteral("\nWHERE ") + *where->expression;
        }
        QStringList groups;
        for (const Attribute* row : all(kGroupByAttribute)) {
            if (kind() == SavedQueryKind::Crosstab && !has(row, kCrosstabRowHeading)) {
                continue;
            }
            groups << row->expression.value_or(QString());
        }
        if (!groups.isEmpty()) {
            out += QStringLiteral("\nGROUP BY ") + groups.join(QStringLiteral(", "));
        }
        if (const Attribute* having = first(kHavingAttribute); having && having->expression) {
            out += QStringLiteral("\nHAVING ") + *having->expression;
        }
        return out + orderText();
    }

    QString orderText() const {
        QStringList keys;
        for (const Attribute* row : all(kOrderByAttribute)) {
            QString key = row->expression.value_or(QString());
            if (row->name1 && row->name1->compare(u"D", Qt::CaseInsensitive) == 0) {
                key += QStringLiteral(" DESC");
            }
            keys << key;
        }
        return keys.isEmpty() ? QString()
                              : QStringLiteral("\nORDER BY ") + keys.join(QStringLiteral(", "));
    }

    QString crosstabText() const {
        QString out;
        QString pivot;
        for (const Attribute* row : all(kColumnAttribute)) {
            if (has(row, kCrosstabPivot)) {
                pivot = row->expression.value_or(QString());
            } else if (!has(row, kCrosstabRowHeading) && row->expression) {
                out =
                    QStringLiteral("TRANSFORM ") + withAlias(*row->expression, row->name1) + u'\n';
            }
        }
        return out + selectText(true, {}) + QStringLiteral("\nPIVOT ") + pivot;
    }

    QString unionText() const {
        QString parts[2];
        for (const Attribute* row : all(kTableAttribute)) {
            const QString id = row->name2.value_or(QString());
            const int which = id == QLatin1String("X7YZ_____1")   ? 0
                              : id == QLatin1String("X7YZ_____2") ? 1
                                                                  : -1;
            if (which >= 0 && row->expression) {
                // Access keeps each part as typed, with its line ends.
                static const QRegularExpression lineEnds(QStringLiteral("[ \\t]*[\\r\\n]+"));
                parts[which] = row->expression->trimmed().replace(lineEnds, QStringLiteral("\n"));
            }
        }
        return parts[0] + QStringLiteral("\nUNION ") +
               ((flags() & kUnionDistinct) ? QString() : QStringLiteral("ALL ")) + parts[1] +
               orderText();
    }

    QString appendText(const Attribute* type) const {
        QString out = QStringLiteral("INSERT INTO ");
        if (type && type->name1) {
            out += quotedName(*type->name1, true);
        }
        QStringList targets;
        QStringList values;
        for (const Attribute* row : all(kColumnAttribute)) {
            if (row->name2) {
                targets << quotedName(*row->name2, true);
            }
            if (has(row, kAppendValue)) {
                values << row->expression.value_or(QString());
            }
        }
        if (!targets.isEmpty()) {
            out += QStringLiteral(" (") + targets.join(QStringLiteral(", ")) + u')';
        }
        out += u'\n';
        if (!values.isEmpty()) {
            return out + QStringLiteral("VALUES (") + values.join(QStringLiteral(", ")) + u')';
        }
        return out + selectText(true, {});
    }

    QString updateText() const {
        QStringList sets;
        for (const Attribute* row : all(kColumnAttribute)) {
            sets << quotedName(row->name2.value_or(QString()), true) + QStringLiteral(" = ") +
                        row->expression.value_or(QString());
        }
        QString out = QStringLiteral("UPDATE ") + fromText() + QStringLiteral("\nSET ") +
                      sets.join(QStringLiteral(", "));
        if (const Attribute* where = first(kWhereAttribute); where && where->expression) {
            out += QStringLiteral("\nWHERE ") + *where->expression;
        }
        return out;
    }

    std::vector<Attribute> m_rows;
    qint64 m_objectFlags;
};

}  // namespace

bool givesRows(SavedQueryKind kind) {
    return kind == SavedQueryKind::Select || kind == SavedQueryKind::Crosstab ||
           kind == SavedQueryKind::Union;
}

std::vector<SavedQuery> readSavedQueries(Database& database) {
    std::vector<SavedQuery> queries;
    const std::vector<Database::QueryObject>& objects = database.queryObjects();
    if (objects.empty()) {
        return queries;
    }
    const Table* table = database.systemTable(QStringLiteral("MSysQueries"));
    if (table == nullptr) {
        return queries;
    }
    const auto column = [&](const char* name) -> const Column* {
        const int index = table->columnIndex(QString::fromLatin1(name));
        return index < 0 ? nullptr : &table->columns[std::size_t(index)];
    };
    const Column* objectId = column("ObjectId");
    const Column* attribute = column("Attribute");
    if (objectId == nullptr || attribute == nullptr) {
        raise(QStringLiteral("文件已损坏，保存的查询（MSysQueries）无法读取。"));
    }
    const Column* expression = column("Expression");
    const Column* name1 = column("Name1");
    const Column* name2 = column("Name2");
    const Column* flag = column("Flag");
    const Column* extra = column("LvExtra");
    std::map<qint64, std::vector<Attribute>> rowsOf;
    std::vector<RowLocation> locations;
    const auto read = [&](const RowReader& row, const Column* c) {
        return c == nullptr ? Value() : database.value(row, *c);
    };
    for (const std::uint32_t page : table->dataPages) {
        locations.clear();
        database.rowsOfPage(*table, page, locations);
        for (const RowLocation& location : locations) {
            const RowReader row(database, *table, location);
            const std::optional<qint64> id = wholeField(read(row, objectId));
            if (!id) {
                continue;
            }
            Attribute a;
            a.attribute = int(wholeField(read(row, attribute)).value_or(-1));
            a.expression = textField(read(row, expression));
            a.name1 = textField(read(row, name1));
            a.name2 = textField(read(row, name2));
            a.flag = wholeField(read(row, flag));
            a.extra = wholeField(read(row, extra));
            rowsOf[*id].push_back(std::move(a));
        }
    }
    for (const Database::QueryObject& object : objects) {
        if (object.name.startsWith(QLatin1String("~"))) {
            continue;
        }
        const QueryText text(std::move(rowsOf[object.id]), object.flags);
        queries.push_back({object.name, text.kind(), text.sql()});
    }
    return queries;
}

}  // namespace vaskord::data
