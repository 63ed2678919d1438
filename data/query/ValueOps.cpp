// Operations on field values with Access's rules: how NULL travels through
// arithmetic and logic, what type a result has, and how values order and
// meet. Every part of the engine that looks at two values goes through here.

#include "data/query/ValueOps.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "data/Errors.h"
#include "data/access/FieldValues.h"
#include "data/query/Like.h"

namespace vaskord::data {

namespace {

double plainNumber(const Value& v) {
    if (const auto* b = std::get_if<bool>(&v)) {
        return *b ? -1 : 0;
    }
    if (const auto* w = std::get_if<qint64>(&v)) {
        return double(*w);
    }
    if (const auto* d = std::get_if<double>(&v)) {
        return *d;
    }
    if (const auto* t = std::get_if<QDateTime>(&v)) {
        return t->isValid() ? linearFromDate(*t) : 0;
    }
    return 0;
}

[[noreturn]] void mismatchAt(qsizetype position) {
    raise(QStringLiteral("表达式中的数据类型不匹配（第 %1 个字符）。").arg(position + 1));
}

double numberOrFail(const Value& v, qsizetype position) {
    const std::optional<double> n = numberOf(v);
    if (!n) {
        mismatchAt(position);
    }
    return *n;
}

// A whole result when it fits, else the double Access widens to.
Value wholeOrDouble(long double exact) {
    if (exact >= -9.2e18L && exact <= 9.2e18L) {
        return qint64(exact);
    }
    return double(exact);
}

bool isWholeLike(const Value& v) {
    return std::holds_alternative<qint64>(v) || std::holds_alternative<bool>(v);
}

qint64 wholeOf(const Value& v) {
    if (const auto* w = std::get_if<qint64>(&v)) {
        return *w;
    }
    return std::get<bool>(v) ? -1 : 0;
}

}  // namespace

Truth truthOf(const Value& value) {
    if (isNull(value)) {
        return Truth::Unknown;
    }
    if (const auto* b = std::get_if<bool>(&value)) {
        return *b ? Truth::True : Truth::False;
    }
    const std::optional<double> n = numberOf(value);
    if (!n) {
        raise(QStringLiteral("表达式中的数据类型不匹配：文本 '%1' 不是真假值。")
                  .arg(std::get<QString>(value)));
    }
    return *n != 0 ? Truth::True : Truth::False;
}

Value fromTruth(Truth truth) {
    if (truth == Truth::Unknown) {
        return {};
    }
    return truth == Truth::True;
}

int compareValues(const Value& a, const Value& b) {
    const bool aNull = isNull(a);
    const bool bNull = isNull(b);
    if (aNull || bNull) {
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    }
    const auto* ta = std::get_if<QString>(&a);
    const auto* tb = std::get_if<QString>(&b);
    if (ta && tb) {
        // Qt compares the case-folded units, as foldCase makes them, without
        // a copy of either text.
        const int c = ta->compare(*tb, Qt::CaseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (ta || tb) {
        return ta ? 1 : -1;
    }
    const auto* wa = std::get_if<qint64>(&a);
    const auto* wb = std::get_if<qint64>(&b);
    if (wa && wb) {
        return *wa < *wb ? -1 : (*wa > *wb ? 1 : 0);
    }
    const double x = plainNumber(a);
    const double y = plainNumber(b);
    if (std::isnan(x) || std::isnan(y)) {
        return int(std::isnan(y)) - int(std::isnan(x));
    }
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::optional<int> compareForCondition(const Value& a, const Value& b) {
    if (isNull(a) || isNull(b)) {
        return std::nullopt;
    }
    const bool aText = std::holds_alternative<QString>(a);
    const bool bText = std::holds_alternative<QString>(b);
    if (aText && bText) {
        return compareValues(a, b);
    }
    // Text meets a number only through a value known at run time (a
    // function's result): Access reads the text as a number then.
    const std::optional<double> x = numberOf(a);
    const std::optional<double> y = numberOf(b);
    if (!x || !y) {
        return compareValues(a, b);
    }
    if (std::isnan(*x) || std::isnan(*y)) {
        return std::nullopt;
    }
    if (!aText && !bText) {
        return compareValues(a, b);  // exact for large whole numbers
    }
    return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

void appendKey(std::u16string& key, const Value& value) {
    if (isNull(value)) {
        key += u'\0';
        return;
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        // The length first, so that no text can run into the next key.
        key += u't';
        const std::size_t length = std::size_t(text->size());
        key += char16_t(length >> 16);
        key += char16_t(length & 0xFFFF);
        thread_local std::u16string folded;
        foldCaseInto(view(*text), folded);
        key += folded;
        return;
    }
    double number = plainNumber(value);
    if (number == 0) {
        number = 0;  // -0 and +0 are one value
    }
    std::uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    key += u'n';
    for (int shift = 48; shift >= 0; shift -= 16) {
        key += char16_t((bits >> shift) & 0xFFFF);
    }
}

std::optional<double> numberOf(const Value& value) {
    if (const auto* text = std::get_if<QString>(&value)) {
        bool ok = false;
        const double n = text->trimmed().toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
        return n;
    }
    return plainNumber(value);
}

QString textOf(const Value& value) {
    if (const auto* text = std::get_if<QString>(&value)) {
        return *text;
    }
    if (const auto* whole = std::get_if<qint64>(&value)) {
        return QString::number(*whole);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        if (*real == std::trunc(*real) && std::fabs(*real) < 1e15) {
            return QString::number(qint64(*real));
        }
        return QString::number(*real, 'g', 15);
    }
    if (const auto* yes = std::get_if<bool>(&value)) {
        return *yes ? QStringLiteral("-1") : QStringLiteral("0");
    }
    return displayText(value);
}

std::optional<qint64> roundToWhole(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) {
        return std::nullopt;
    }
    return qint64(std::nearbyint(value));  // the default rounding: half to even
}

Value negateValue(const Value& value, qsizetype position) {
    if (isNull(value)) {
        return {};
    }
    if (const auto* whole = std::get_if<qint64>(&value)) {
        if (*whole != std::numeric_limits<qint64>::min()) {
            return -*whole;
        }
    }
    if (const auto* yes = std::get_if<bool>(&value)) {
        return qint64(*yes ? 1 : 0);
    }
    return -numberOrFail(value, position);
}

Value applyBinary(SqlOp op, const Value& a, const Value& b, qsizetype position) {
    if (op == SqlOp::Concatenate) {
        if (isNull(a) && isNull(b)) {
            return {};
        }
        return (isNull(a) ? QString() : textOf(a)) + (isNull(b) ? QString() : textOf(b));
    }
    if (isNull(a) || isNull(b)) {
        return {};
    }
    const bool aText = std::holds_alternative<QString>(a);
    const bool bText = std::holds_alternative<QString>(b);
    if (op == SqlOp::Add && aText && bText) {
        return std::get<QString>(a) + std::get<QString>(b);
    }
    const bool aDate = std::holds_alternative<QDateTime>(a);
    const bool bDate = std::holds_alternative<QDateTime>(b);
    const double x = numberOrFail(a, position);
    const double y = numberOrFail(b, position);
    const bool whole = isWholeLike(a) && isWholeLike(b);
    switch (op) {
        case SqlOp::Add:
        case SqlOp::Subtract: {
            const double sum = op == SqlOp::Add ? x + y : x - y;
            // A date moved by a number of days is a date; two dates apart
            // are a number of days.
            if ((aDate && !bDate) || (bDate && !aDate && op == SqlOp::Add)) {
                return dateFromLinear(sum);
            }
            if (whole) {
                const long double p = wholeOf(a);
                const long double q = wholeOf(b);
                return wholeOrDouble(op == SqlOp::Add ? p + q : p - q);
            }
            return sum;
        }
        case SqlOp::Multiply:
            if (whole) {
                return wholeOrDouble((long double)(wholeOf(a)) * (long double)(wholeOf(b)));
            }
            return x * y;
        case SqlOp::Divide:
            if (y == 0) {
                raise(QStringLiteral("除数为零（第 %1 个字符）。").arg(position + 1));
            }
            return x / y;
        case SqlOp::IntegerDivide:
        case SqlOp::Modulo: {
            const std::optional<qint64> p = roundToWhole(x);
            const std::optional<qint64> q = roundToWhole(y);
            if (!p || !q) {
                raise(QStringLiteral("数值溢出（第 %1 个字符）。").arg(position + 1));
            }
            if (*q == 0) {
                raise(QStringLiteral("除数为零（第 %1 个字符）。").arg(position + 1));
            }
            if (*q == -1) {
                return op == SqlOp::Modulo ? Value(qint64(0)) : wholeOrDouble(-(long double)(*p));
            }
            return op == SqlOp::Modulo ? *p % *q : *p / *q;
        }
        case SqlOp::Power:
            return std::pow(x, y);
        default:
            break;
    }
    return {};
}

}  // namespace vaskord::data
