#pragma once

// The WHERE condition of a plain scan of one table, bound to the table's
// columns and evaluated on the row's bytes, and the test of whether a
// statement is such a scan.

#include <QString>
#include <memory>
#include <string>

#include "data/access/Database.h"
#include "data/query/Like.h"
#include "data/query/SqlParser.h"
#include "data/query/ValueOps.h"

namespace vaskord::data {

// A side of a plain scan's condition after binding: a column of the table, or
// a literal already in the form the comparison uses (linear date, folded text).
struct ScanOperand {
    enum class Kind : std::uint8_t { Column, Literal, Null } kind = Kind::Null;
    const Column* column = nullptr;
    ValueClass valueClass = ValueClass::Other;
    double number = 0;
    std::u16string text;
    QString spelling;  // as written, for messages
    qsizetype position = 0;
};

// A plain scan's condition: AND, OR and NOT over comparisons, LIKE and IS NULL
// of operands.
struct ScanNode {
    enum class Kind : std::uint8_t { And, Or, Not, Compare, Like, IsNull } kind = Kind::Compare;
    SqlOp op = SqlOp::Equal;  // Compare: one of the six comparisons
    bool negated = false;
    ValueClass compareAs = ValueClass::Number;
    std::unique_ptr<ScanNode> left;
    std::unique_ptr<ScanNode> right;
    ScanOperand a;
    ScanOperand b;
    LikePattern pattern;
};

// What reading one row needs: the row, and buffers reused from row to row so
// that text fields are decoded without allocating.
struct ScanRow {
    const Database& db;
    const RowReader* row = nullptr;
    std::u16string textA;
    std::u16string textB;
    std::u16string scratch;
};

// A column operand as a comparison of numbers wants it (Yes/No as -1/0, a
// date as its linear day count); false for NULL.
bool readNumber(ScanRow& ctx, const ScanOperand& operand, double& out);
// An operand as a comparison of text wants it: case-folded, a number as its
// text; false for NULL.
bool readText(ScanRow& ctx, const ScanOperand& operand, std::u16string& out);

// Whether a plain scan answers the statement: one table, its columns or *,
// a condition of columns, constants, LIKE and IS NULL, ORDER BY columns. The
// general plan answers the same statements alike, only slower.
bool fitsPlainScan(const SqlSelect& select);

// Names to columns, literals to comparable forms, and the type check Access
// makes before it reads a row. Throws DatabaseError naming the position.
class ScanBinder {
public:
    ScanBinder(const Table& table, const SqlStatement& statement)
        : m_table(table), m_statement(statement) {}

    const Column& column(const SqlExpr& name) const;
    int columnIndex(const SqlExpr& name) const;
    std::unique_ptr<ScanNode> bind(const SqlExpr& condition) const;

private:
    ValueClass comparable(const ScanOperand& a, const ScanOperand& b) const;
    [[noreturn]] void mismatch(const ScanOperand& operand) const;
    ScanOperand operand(const SqlExpr& source) const;

    const Table& m_table;
    const SqlStatement& m_statement;  // its LIKE mode, and where suspect patterns report
};

Truth evaluate(const ScanNode& node, ScanRow& ctx);

}  // namespace vaskord::data
