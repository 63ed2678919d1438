// The aggregate functions: what each keeps while the rows of a group go by,
// and what it gives at the end. NULL values are skipped by every aggregate
// but Count(*) and First/Last, which take the row's value as it is.

#include "data/query/Aggregates.h"

#include <cmath>

#include "data/Errors.h"
#include "data/query/ValueOps.h"

namespace vaskord::data {

std::optional<AggregateKind> aggregateKind(const QString& name) {
    static const std::pair<const char16_t*, AggregateKind> kNames[] = {
        {u"Count", AggregateKind::Count},   {u"Sum", AggregateKind::Sum},
        {u"Avg", AggregateKind::Avg},       {u"Min", AggregateKind::Min},
        {u"Max", AggregateKind::Max},       {u"First", AggregateKind::First},
        {u"Last", AggregateKind::Last},     {u"StDev", AggregateKind::StDev},
        {u"StDevP", AggregateKind::StDevP}, {u"Var", AggregateKind::Var},
        {u"VarP", AggregateKind::VarP},
    };
    for (const auto& [text, kind] : kNames) {
        if (name.compare(QStringView(text), Qt::CaseInsensitive) == 0) {
            return kind;
        }
    }
    return std::nullopt;
}

ExprType aggregateType(AggregateKind kind, ExprType argument) {
    switch (kind) {
        case AggregateKind::CountRows:
        case AggregateKind::Count:
            return ExprType::Whole;
        case AggregateKind::Sum:
            if (argument == ExprType::Currency) {
                return ExprType::Currency;
            }
            return argument == ExprType::Whole || argument == ExprType::Bool ? ExprType::Whole
                                                                             : ExprType::Number;
        case AggregateKind::Min:
        case AggregateKind::Max:
        case AggregateKind::First:
        case AggregateKind::Last:
            return argument;
        default:
            return ExprType::Number;
    }
}

void Accumulator::add(const Value& value) {
    switch (m_kind) {
        case AggregateKind::CountRows:
            ++m_count;
            return;
        case AggregateKind::First:
            if (m_count++ == 0) {
                m_kept = value;
            }
            return;
        case AggregateKind::Last:
            ++m_count;
            m_kept = value;
            return;
        default:
            break;
    }
    if (isNull(value)) {
        return;
    }
    ++m_count;
    switch (m_kind) {
        case AggregateKind::Count:
            return;
        case AggregateKind::Min:
            if (m_count == 1 || compareValues(value, m_kept) < 0) {
                m_kept = value;
            }
            return;
        case AggregateKind::Max:
            if (m_count == 1 || compareValues(value, m_kept) > 0) {
                m_kept = value;
            }
            return;
        default:
            break;
    }
    const std::optional<double> n = numberOf(value);
    if (!n) {
        raise(QStringLiteral("聚合函数中的数据类型不匹配：'%1' 不是数字。").arg(textOf(value)));
    }
    if (m_currency) {
        m_wholeSum += std::llround(*n * 10000);
    } else if (const auto* whole = std::get_if<qint64>(&value)) {
        m_wholeSum += *whole;
    } else if (const auto* yes = std::get_if<bool>(&value)) {
        m_wholeSum += *yes ? -1 : 0;
    } else {
        m_whole = false;
    }
    m_sum += *n;
    const double delta = *n - m_mean;
    m_mean += delta / double(m_count);
    m_squares += delta * (*n - m_mean);
}

Value Accumulator::result() const {
    switch (m_kind) {
        case AggregateKind::CountRows:
        case AggregateKind::Count:
            return m_count;
        case AggregateKind::Min:
        case AggregateKind::Max:
        case AggregateKind::First:
        case AggregateKind::Last:
            return m_kept;
        default:
            break;
    }
    if (m_count == 0) {
        return {};
    }
    switch (m_kind) {
        case AggregateKind::Sum:
            if (m_currency) {
                return double(m_wholeSum) / 10000.0;
            }
            if (m_whole && std::fabs(double(m_wholeSum)) < 9.2e18) {
                return qint64(m_wholeSum);
            }
            return m_sum;
        case AggregateKind::Avg:
            return m_sum / double(m_count);
        case AggregateKind::Var:
        case AggregateKind::StDev: {
            // The sample's spread needs two values at the least.
            if (m_count < 2) {
                return {};
            }
            const double variance = m_squares / double(m_count - 1);
            return m_kind == AggregateKind::Var ? variance : std::sqrt(variance);
        }
        default: {
            const double variance = m_squares / double(m_count);
            return m_kind == AggregateKind::VarP ? variance : std::sqrt(variance);
        }
    }
}

}  // namespace vaskord::data
