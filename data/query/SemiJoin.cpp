// A correlated IN or EXISTS as a hash semi-join (anti-join under NOT): the
// subquery runs once without its terms that name the outer row, its rows are
// kept by correlation key, and each outer row looks its key up. See
// SemiJoin.h for how the WHERE is split and how NULL answers.

#include "data/query/SemiJoin.h"

#include <unordered_set>

#include "data/query/Binder.h"
#include "data/query/SelectRunner.h"
#include "data/query/Statements.h"

namespace vaskord::data {

namespace {

struct Uses {
    bool inner = false;
    bool outer = false;
    bool nested = false;  // a subquery run per row: it needs the inner row itself
};

void scan(const BoundExpr& e, Uses& uses) {
    switch (e.kind) {
        case BoundExpr::Kind::Column:
            uses.inner = true;
            break;
        case BoundExpr::Kind::OuterColumn:
            uses.outer = true;
            break;
        case BoundExpr::Kind::Subquery:
        case BoundExpr::Kind::SemiJoin:
        case BoundExpr::Kind::Slot:
            uses.nested = true;
            break;
        default:
            break;
    }
    for (const auto& arg : e.args) {
        scan(*arg, uses);
    }
}

Uses usesOf(const BoundExpr& e) {
    Uses uses;
    scan(e, uses);
    return uses;
}

void andTerms(const SqlExpr& expr, std::vector<const SqlExpr*>& terms) {
    if (expr.kind == SqlExpr::Kind::Binary && expr.op == SqlOp::And) {
        andTerms(*expr.args[0], terms);
        andTerms(*expr.args[1], terms);
        return;
    }
    terms.push_back(&expr);
}

bool onNamesOuter(const SqlFrom& from, Binder& inner) {
    if (from.on && usesOf(*inner.bindRow(*from.on)).outer) {
        return true;
    }
    return (from.left && onNamesOuter(*from.left, inner)) ||
           (from.right && onNamesOuter(*from.right, inner));
}

// Each column of the subquery's rows becomes a slot of a kept entry.
void toSlots(BoundExpr& e, std::vector<std::pair<int, const Column*>>& columns, std::size_t first) {
    if (e.kind == BoundExpr::Kind::Column) {
        std::size_t at = 0;
        while (at < columns.size() &&
               (columns[at].first != e.source || columns[at].second != e.column)) {
            ++at;
        }
        if (at == columns.size()) {
            columns.emplace_back(e.source, e.column);
        }
        e.kind = BoundExpr::Kind::Slot;
        e.slot = int(first + at);
        return;
    }
    for (auto& arg : e.args) {
        toSlots(*arg, columns, first);
    }
}

SqlSelectItem itemOf(std::unique_ptr<SqlExpr> expr) {
    SqlSelectItem item;
    item.position = expr->position;
    item.expr = std::move(expr);
    return item;
}

}  // namespace

std::shared_ptr<SemiJoin> planSemiJoin(const SqlExpr& expr, Binder& outer) {
    const SqlSelect& sub = *expr.subquery;
    const bool in = expr.kind == SqlExpr::Kind::InSelect;
    if (!sub.unions.empty() || sub.crosstab || !sub.groupBy.empty() || sub.having || sub.top ||
        (in && (sub.items.size() != 1 || sub.items[0].star))) {
        return nullptr;
    }
    Binder inner(outer.database(), outer.statement(),
                 resolveSources(outer.database(), outer.statement(), sub), &outer);
    if (onNamesOuter(*sub.from, inner)) {
        return nullptr;
    }
    auto plan = std::make_shared<SemiJoin>();
    plan->in = in;
    std::vector<const SqlExpr*> terms;
    if (sub.where) {
        andTerms(*sub.where, terms);
    }
    std::vector<std::unique_ptr<SqlExpr>> own;
    std::vector<const SqlExpr*> innerKeys;
    for (const SqlExpr* term : terms) {
        std::unique_ptr<BoundExpr> bound = inner.bindRow(*term);
        const Uses uses = usesOf(*bound);
        if (!uses.outer) {
            own.push_back(cloneExpr(*term));
            continue;
        }
        if (uses.nested) {
            return nullptr;
        }
        if (bound->kind == BoundExpr::Kind::Compare && bound->op == SqlOp::Equal &&
            term->kind == SqlExpr::Kind::Binary) {
            const Uses a = usesOf(*bound->args[0]);
            const Uses b = usesOf(*bound->args[1]);
            const int innerSide = a.inner && !a.outer && b.outer && !b.inner   ? 0
                                  : b.inner && !b.outer && a.outer && !a.inner ? 1
                                                                               : -1;
            if (innerSide >= 0) {
                innerKeys.push_back(term->args[std::size_t(innerSide)].get());
                plan->outerKeys.push_back(std::move(bound->args[std::size_t(1 - innerSide)]));
                continue;
            }
        }
        plan->residual.push_back(std::move(bound));
    }
    if (in && usesOf(*inner.bindRow(*sub.items[0].expr)).outer) {
        return nullptr;
    }

    const std::size_t first = in ? 1 : 0;
    std::vector<std::pair<int, const Column*>> columns;
    for (auto& term : plan->residual) {
        toSlots(*term, columns, first);
    }
    plan->stride = first + columns.size();

    // The subquery as it runs once: its keys, IN's item and the columns
    // the other terms read, over its FROM and the terms of its own rows.
    auto once = std::make_unique<SqlSelect>();
    once->from = cloneFrom(*sub.from);
    for (const SqlExpr* key : innerKeys) {
        once->items.push_back(itemOf(cloneExpr(*key)));
    }
    if (in) {
        once->items.push_back(itemOf(cloneExpr(*sub.items[0].expr)));
    }
    for (const auto& [source, column] : columns) {
        auto name = std::make_unique<SqlExpr>();
        name->kind = SqlExpr::Kind::Column;
        name->qualifier = inner.sources()[std::size_t(source)].name;
        name->name = column->name;
        name->position = expr.position;
        once->items.push_back(itemOf(std::move(name)));
    }
    if (once->items.empty()) {
        auto one = std::make_unique<SqlExpr>();
        one->literal = qint64(1);
        once->items.push_back(itemOf(std::move(one)));
    }
    for (auto& term : own) {
        if (!once->where) {
            once->where = std::move(term);
            continue;
        }
        auto both = std::make_unique<SqlExpr>();
        both->kind = SqlExpr::Kind::Binary;
        both->op = SqlOp::And;
        both->position = once->where->position;
        both->args.push_back(std::move(once->where));
        both->args.push_back(std::move(term));
        once->where = std::move(both);
    }
    const std::unique_ptr<ResultSet> rows =
        runGeneralSelect(outer.database(), outer.statement(), *once, nullptr, nullptr);

    const std::size_t keyCount = innerKeys.size();
    std::unordered_set<std::u16string> seen;
    std::u16string key;
    std::u16string whole;
    std::uint32_t count = 0;
    std::vector<Value> values(plan->stride);
    for (std::size_t row = 0; row < rows->size(); ++row) {
        key.clear();
        bool keyNull = false;
        for (std::size_t k = 0; k < keyCount; ++k) {
            const Value v = rows->value(row, int(k));
            keyNull = keyNull || isNull(v);
            appendKey(key, v);
        }
        if (keyNull) {
            continue;  // = NULL is never True: no outer row reaches it
        }
        whole = key;
        for (std::size_t c = 0; c < plan->stride; ++c) {
            values[c] = rows->value(row, int(keyCount + c));
            appendKey(whole, values[c]);
        }
        if (!seen.insert(whole).second) {
            continue;
        }
        const std::uint32_t entry = count++;
        plan->entries.insert(plan->entries.end(), values.begin(), values.end());
        plan->byKey[key].push_back(entry);
        if (in) {
            if (isNull(values[0])) {
                plan->nullItem[key].push_back(entry);
            } else {
                std::u16string withItem = key;
                appendKey(withItem, values[0]);
                plan->byKeyItem[withItem].push_back(entry);
            }
        }
    }
    plan->scratch = std::make_unique<EvalContext>(*outer.database(), std::vector<const Table*>{});
    return plan;
}

bool SemiJoin::passes(std::uint32_t entry) {
    if (residual.empty()) {
        return true;
    }
    scratch->groupValues = entries.data() + std::size_t(entry) * stride;
    for (const auto& term : residual) {
        if (evaluateTruth(*term, *scratch) != Truth::True) {
            return false;
        }
    }
    return true;
}

Truth SemiJoin::test(const BoundExpr* item, EvalContext& row) {
    scratch->outer = &row;
    std::u16string key;
    for (const auto& outerKey : outerKeys) {
        const Value v = evaluate(*outerKey, *scratch);
        if (isNull(v)) {
            return Truth::False;  // no inner row is equal: the set is empty
        }
        appendKey(key, v);
    }
    const auto anyPasses = [&](const auto& map, const std::u16string& at) {
        const auto found = map.find(at);
        if (found != map.end()) {
            for (const std::uint32_t entry : found->second) {
                if (passes(entry)) {
                    return true;
                }
            }
        }
        return false;
    };
    if (!in) {
        return anyPasses(byKey, key) ? Truth::True : Truth::False;
    }
    const Value x = evaluate(*item, row);
    if (isNull(x)) {
        return anyPasses(byKey, key) ? Truth::Unknown : Truth::False;
    }
    std::u16string withItem = key;
    appendKey(withItem, x);
    if (anyPasses(byKeyItem, withItem)) {
        return Truth::True;
    }
    return anyPasses(nullItem, key) ? Truth::Unknown : Truth::False;
}

}  // namespace vaskord::data
