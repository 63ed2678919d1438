// The condition of a plain scan of one table, read straight from the row's
// bytes: the binder turns names into columns and literals into the forms a
// comparison uses, and the evaluator tests a row without making a Value, so
// that a row left out costs only the fields its condition reads.

#include "data/query/ScanCondition.h"

#include <cmath>

#include "data/Errors.h"
#include "data/access/FieldValues.h"

namespace vaskord::data {

namespace {

QString numberText(double value) {
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        return QString::number(qint64(value));
    }
    return QString::number(value, 'g', 15);
}

Truth both(Truth left, ScanNode::Kind kind, const ScanNode& right, ScanRow& ctx) {
    // AND stops at False, OR at True: the other side is not read.
    const Truth decisive = kind == ScanNode::Kind::And ? Truth::False : Truth::True;
    if (left == decisive) {
        return decisive;
    }
    const Truth other = evaluate(right, ctx);
    if (other == decisive) {
        return decisive;
    }
    return left == Truth::Unknown || other == Truth::Unknown ? Truth::Unknown : left;
}

}  // namespace

bool readNumber(ScanRow& ctx, const ScanOperand& operand, double& out) {
    if (operand.kind == ScanOperand::Kind::Literal) {
        out = operand.number;
        return true;
    }
    const Column& column = *operand.column;
    if (column.form == FieldForm::YesNo) {
        out = ctx.row->boolValue(column) ? -1 : 0;
        return true;
    }
    const FieldBytes field = ctx.row->field(column);
    if (field.isNull()) {
        return false;
    }
    if (column.valueClass == ValueClass::Date) {
        out = dateNumber(column, field);
        return true;
    }
    out = numberValue(*ctx.row, column, field);
    return true;
}

bool readText(ScanRow& ctx, const ScanOperand& operand, std::u16string& out) {
    if (operand.kind == ScanOperand::Kind::Literal) {
        out = operand.text;
        return true;
    }
    const Column& column = *operand.column;
    if (column.valueClass == ValueClass::Number) {
        double number;
        if (!readNumber(ctx, operand, number)) {
            return false;
        }
        out = std::u16string(view(numberText(number)));
        return true;
    }
    const FieldBytes field = ctx.row->field(column);
    if (field.isNull()) {
        return false;
    }
    if (column.form == FieldForm::Memo) {
        ctx.db.readMemoInto(column, field, ctx.scratch);
    } else {
        ctx.db.decodeTextInto(field.data, field.length, ctx.scratch);
    }
    foldCaseInto(ctx.scratch, out);
    return true;
}

Truth evaluate(const ScanNode& node, ScanRow& ctx) {
    switch (node.kind) {
        case ScanNode::Kind::And:
        case ScanNode::Kind::Or:
            return both(evaluate(*node.left, ctx), node.kind, *node.right, ctx);
        case ScanNode::Kind::Not:
            return negate(evaluate(*node.left, ctx));
        case ScanNode::Kind::IsNull: {
            bool isNull = true;
            if (node.a.kind == ScanOperand::Kind::Literal) {
                isNull = false;
            } else if (node.a.kind == ScanOperand::Kind::Column) {
                isNull = node.a.column->form != FieldForm::YesNo &&
                         ctx.row->field(*node.a.column).isNull();
            }
            return (isNull != node.negated) ? Truth::True : Truth::False;
        }
        case ScanNode::Kind::Like: {
            if (node.a.kind == ScanOperand::Kind::Null || !readText(ctx, node.a, ctx.textA)) {
                return Truth::Unknown;
            }
            const bool match = node.pattern.matches(ctx.textA);
            return (match != node.negated) ? Truth::True : Truth::False;
        }
        case ScanNode::Kind::Compare: {
            if (node.a.kind == ScanOperand::Kind::Null || node.b.kind == ScanOperand::Kind::Null) {
                return Truth::Unknown;
            }
            if (node.compareAs == ValueClass::Text) {
                if (!readText(ctx, node.a, ctx.textA) || !readText(ctx, node.b, ctx.textB)) {
                    return Truth::Unknown;
                }
                const int order = std::u16string_view(ctx.textA).compare(ctx.textB);
                return truthOfOrder(order, node.op);
            }
            double x;
            double y;
            if (!readNumber(ctx, node.a, x) || !readNumber(ctx, node.b, y)) {
                return Truth::Unknown;
            }
            if (std::isnan(x) || std::isnan(y)) {
                return Truth::Unknown;
            }
            return truthOfOrder(x < y ? -1 : (x > y ? 1 : 0), node.op);
        }
    }
    return Truth::Unknown;
}

// ---------------------------------------------------------------- binding

const Column& ScanBinder::column(const SqlExpr& name) const {
    return m_table.columns[std::size_t(columnIndex(name))];
}

int ScanBinder::columnIndex(const SqlExpr& name) const {
    const int index = m_table.columnIndex(name.name);
    if (index < 0) {
        raise(QStringLiteral("表 '%1' 中找不到列 '%2'（第 %3 个字符）。")
                  .arg(m_table.name, name.name)
                  .arg(name.position + 1));
    }
    return index;
}

std::unique_ptr<ScanNode> ScanBinder::bind(const SqlExpr& condition) const {
    auto node = std::make_unique<ScanNode>();
    node->negated = condition.negated;
    switch (condition.kind) {
        case SqlExpr::Kind::Unary:
            node->kind = ScanNode::Kind::Not;
            node->left = bind(*condition.args[0]);
            break;
        case SqlExpr::Kind::IsNull:
            node->kind = ScanNode::Kind::IsNull;
            node->a = operand(*condition.args[0]);
            break;
        case SqlExpr::Kind::Like: {
            node->kind = ScanNode::Kind::Like;
            node->a = operand(*condition.args[0]);
            const ValueClass cls = node->a.valueClass;
            if (node->a.kind != ScanOperand::Kind::Null && cls != ValueClass::Text &&
                cls != ValueClass::Number) {
                mismatch(node->a);
            }
            const QString& pattern = std::get<QString>(condition.literal);
            node->pattern = LikePattern(view(pattern), m_statement.likeMode);
            node->pattern.reportTo(m_statement.likeSuspects, condition.position, pattern);
            if (node->a.kind == ScanOperand::Kind::Literal && cls == ValueClass::Number) {
                node->a.text = foldCase(view(numberText(node->a.number)));
            }
            node->compareAs = ValueClass::Text;
            break;
        }
        default:
            if (condition.op == SqlOp::And || condition.op == SqlOp::Or) {
                node->kind = condition.op == SqlOp::And ? ScanNode::Kind::And : ScanNode::Kind::Or;
                node->left = bind(*condition.args[0]);
                node->right = bind(*condition.args[1]);
                break;
            }
            node->kind = ScanNode::Kind::Compare;
            node->op = condition.op;
            node->a = operand(*condition.args[0]);
            node->b = operand(*condition.args[1]);
            if (node->a.kind == ScanOperand::Kind::Null ||
                node->b.kind == ScanOperand::Kind::Null) {
                break;
            }
            node->compareAs = comparable(node->a, node->b);
            break;
    }
    return node;
}

// Numbers compare with numbers and dates (a date is a day count to Access),
// text only with text.
ValueClass ScanBinder::comparable(const ScanOperand& a, const ScanOperand& b) const {
    const auto isNumeric = [](ValueClass c) {
        return c == ValueClass::Number || c == ValueClass::Date;
    };
    if (a.valueClass == ValueClass::Other) {
        mismatch(a);
    }
    if (b.valueClass == ValueClass::Other) {
        mismatch(b);
    }
    if (a.valueClass == ValueClass::Text && b.valueClass == ValueClass::Text) {
        return ValueClass::Text;
    }
    if (isNumeric(a.valueClass) && isNumeric(b.valueClass)) {
        return ValueClass::Number;
    }
    mismatch(a.kind == ScanOperand::Kind::Literal ? a : b);
}

void ScanBinder::mismatch(const ScanOperand& operand) const {
    raise(QStringLiteral("条件表达式中的数据类型不匹配：第 %1 个字符处的 '%2'。")
              .arg(operand.position + 1)
              .arg(operand.spelling));
}

ScanOperand ScanBinder::operand(const SqlExpr& source) const {
    ScanOperand operand;
    operand.position = source.position;
    if (source.kind == SqlExpr::Kind::Column) {
        operand.kind = ScanOperand::Kind::Column;
        operand.column = &column(source);
        operand.valueClass = operand.column->valueClass;
        operand.spelling = source.name;
        return operand;
    }
    operand.kind = ScanOperand::Kind::Literal;
    if (const auto* whole = std::get_if<qint64>(&source.literal)) {
        operand.valueClass = ValueClass::Number;
        operand.number = double(*whole);
        operand.spelling = QString::number(*whole);
    } else if (const auto* real = std::get_if<double>(&source.literal)) {
        operand.valueClass = ValueClass::Number;
        operand.number = *real;
        operand.spelling = QString::number(*real, 'g', 15);
    } else if (const auto* text = std::get_if<QString>(&source.literal)) {
        operand.valueClass = ValueClass::Text;
        operand.text = foldCase(view(*text));
        operand.spelling = *text;
    } else if (const auto* date = std::get_if<QDateTime>(&source.literal)) {
        operand.valueClass = ValueClass::Date;
        operand.number = linearFromDate(*date);
        operand.spelling = date->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    } else {
        operand.kind = ScanOperand::Kind::Null;
        operand.spelling = QStringLiteral("NULL");
    }
    return operand;
}

// ---------------------------------------------------------------- fit

namespace {

// The statement's table as its columns may be qualified: by the alias when
// it has one.
class ScanCheck {
public:
    explicit ScanCheck(const SqlSelect& select)
        : m_select(select),
          m_name(select.from->alias.text.isEmpty() ? select.from->table.text
                                                   : select.from->alias.text) {}

    bool fits() const {
        const SqlSelect& s = m_select;
        if (s.from->kind != SqlFrom::Kind::Table || s.distinct || s.top || !s.groupBy.empty() ||
            s.having) {
            return false;
        }
        const bool star = s.items.size() == 1 && s.items[0].star && s.items[0].starTable.isEmpty();
        if (!star) {
            for (const SqlSelectItem& item : s.items) {
                if (item.star || !item.alias.text.isEmpty() || !isColumn(*item.expr)) {
                    return false;
                }
            }
        }
        for (const SqlOrderKey& key : s.orderBy) {
            if (!isColumn(*key.expr)) {
                return false;
            }
        }
        return !s.where || isCondition(*s.where);
    }

private:
    bool isColumn(const SqlExpr& e) const {
        return e.kind == SqlExpr::Kind::Column &&
               (e.qualifier.isEmpty() || e.qualifier.compare(m_name, Qt::CaseInsensitive) == 0);
    }

    bool isOperand(const SqlExpr& e) const {
        return isColumn(e) ||
               (e.kind == SqlExpr::Kind::Literal && !std::holds_alternative<bool>(e.literal));
    }

    bool isCondition(const SqlExpr& e) const {
        switch (e.kind) {
            case SqlExpr::Kind::Unary:
                return e.op == SqlOp::Not && isCondition(*e.args[0]);
            case SqlExpr::Kind::Like:
            case SqlExpr::Kind::IsNull:
                return isOperand(*e.args[0]);
            case SqlExpr::Kind::Binary:
                if (e.op == SqlOp::And || e.op == SqlOp::Or) {
                    return isCondition(*e.args[0]) && isCondition(*e.args[1]);
                }
                return isComparison(e.op) && isOperand(*e.args[0]) && isOperand(*e.args[1]);
            default:
                return false;
        }
    }

    const SqlSelect& m_select;
    QString m_name;
};

}  // namespace

bool fitsPlainScan(const SqlSelect& select) {
    return ScanCheck(select).fits();
}

}  // namespace vaskord::data
