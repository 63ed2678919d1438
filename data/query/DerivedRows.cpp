// Keeps a query's rows as values so that an outer query can join, filter and
// group them as it does a table's.

#include "data/query/DerivedRows.h"

namespace vaskord::data {

namespace {

FieldForm formOf(ExprType type) {
    switch (type) {
        case ExprType::Bool:
            return FieldForm::YesNo;
        case ExprType::Whole:
            return FieldForm::Whole;
        case ExprType::Number:
            return FieldForm::Real;
        case ExprType::Currency:
            return FieldForm::Currency;
        case ExprType::Date:
            return FieldForm::Date;
        case ExprType::Text:
            return FieldForm::Text;
        default:
            return FieldForm::Bytes;
    }
}

}  // namespace

std::shared_ptr<DerivedRows> materialize(const ResultSet& rows, const QString& name) {
    auto derived = std::make_shared<DerivedRows>();
    derived->table.name = name;
    const QStringList names = rows.columnNames();
    const std::size_t width = std::size_t(names.size());
    derived->types.assign(width, ExprType::Null);
    derived->cells.reserve(rows.size() * width);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t c = 0; c < width; ++c) {
            Value v = rows.value(row, int(c));
            const ExprType type = typeOfValue(v);
            ExprType& known = derived->types[c];
            if (type != ExprType::Null && known != type) {
                const bool numbers = (known == ExprType::Whole && type == ExprType::Number) ||
                                     (known == ExprType::Number && type == ExprType::Whole);
                known = known == ExprType::Null ? type : numbers ? ExprType::Number : ExprType::Any;
            }
            derived->cells.push_back(std::move(v));
        }
    }
    for (std::size_t c = 0; c < width; ++c) {
        if (rows.isCurrency(int(c)) && derived->types[c] != ExprType::Any) {
            derived->types[c] = ExprType::Currency;
        }
        Column column;
        column.name = names[qsizetype(c)];
        column.number = int(c);
        column.form = formOf(derived->types[c]);
        column.valueClass = column.form == FieldForm::Text ? ValueClass::Text : ValueClass::Other;
        derived->table.columns.push_back(std::move(column));
    }
    return derived;
}

}  // namespace vaskord::data
