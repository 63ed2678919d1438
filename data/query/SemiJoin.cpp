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

    std::vector<std::pair<int, const Column*>> columns;
    for (auto& term : plan->residual) {
        toSlots(*term, columns, 0);
    }
    plan->stride = columns.size();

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
    const std::size_t stride = plan->stride;
    const bool walk = !plan->residual.empty();
    // Without other terms one entry answers for its key; with them, each
    // set of the values they read is kept once per key (looked for among
    // the latest few of the key, enough for the copies of one row).
    constexpr int kDuplicateLook = 32;
    // Whether the values are those of an entry among the latest few of
    // its key (enough for the copies of one row).
    const auto duplicate = [&](const SemiJoin::Chains& chains, std::uint32_t latest,
                               const std::vector<Value>& values) {
        if (!walk) {
            return true;
        }
        int looked = 0;
        for (std::uint32_t e = latest; e != kNoRow && looked < kDuplicateLook;
             e = chains.before(e), ++looked) {
            const Value* kept = plan->entries.data() + std::size_t(e) * stride;
            bool same = true;
            for (std::size_t c = 0; c < stride && same; ++c) {
                same =
                    isNull(kept[c]) == isNull(values[c]) && compareValues(kept[c], values[c]) == 0;
            }
            if (same) {
                return true;
            }
        }
        return false;
    };
    // Room for every row at once: a run over the whole library then neither
    // rehashes nor copies what it has kept.
    const std::size_t keyUnits = rows->size() * 12;
    if (in) {
        plan->byKeyItem.reserve(rows->size(), keyUnits);
    } else {
        plan->byKey.reserve(rows->size(), keyUnits);
    }
    plan->entries.reserve(rows->size() * stride);
    std::u16string key;
    std::u16string withItem;
    std::vector<Value> values(stride);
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
        for (std::size_t c = 0; c < stride; ++c) {
            values[c] = rows->value(row, int(keyCount + (in ? 1 : 0) + c));
        }
        SemiJoin::Chains* chains = &plan->byKey;
        const std::u16string* at = &key;
        if (in) {
            const Value item = rows->value(row, int(keyCount));
            if (isNull(item)) {
                chains = &plan->nullItem;
            } else {
                withItem = key;
                appendKey(withItem, item);
                chains = &plan->byKeyItem;
                at = &withItem;
            }
        }
        const std::uint32_t latest = chains->probe(*at);
        if (latest != kNoRow && duplicate(*chains, latest, values)) {
            continue;
        }
        chains->link(plan->count);
        if (in && keyCount > 0) {
            plan->byKey.probe(key);  // for a NULL item: any row of the key
            plan->byKey.link(plan->count);
        }
        for (Value& v : values) {
            plan->entries.push_back(std::move(v));
        }
        ++plan->count;
    }
    plan->scratch = std::make_unique<EvalContext>(*outer.database(), std::vector<const Table*>{});
    return plan;
}

namespace {

std::uint64_t hashOf(std::u16string_view key) {
    return std::hash<std::u16string_view>{}(key);
}

}  // namespace

void SemiJoin::Chains::reserve(std::size_t keys, std::size_t keyUnits) {
    m_keys.reserve(keyUnits);
    m_next.reserve(keys);
    // At most seven keys in ten slots: probes stay short, and the table of a
    // whole library's keys a few megabytes.
    std::size_t capacity = 16;
    while (capacity * 7 < keys * 10) {
        capacity *= 2;
    }
    if (capacity > m_slots.size()) {
        std::vector<Slot, HugePageAllocator<Slot>> old = std::move(m_slots);
        m_slots.assign(capacity, Slot{});
        for (const Slot& slot : old) {
            if (slot.entry != kNoRow) {
                std::size_t at = std::size_t(slot.hash) & (m_slots.size() - 1);
                while (m_slots[at].entry != kNoRow) {
                    at = (at + 1) & (m_slots.size() - 1);
                }
                m_slots[at] = slot;
            }
        }
    }
}

std::size_t SemiJoin::Chains::slotOf(std::u16string_view wanted, std::uint64_t hash) const {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = std::size_t(hash) & mask;
    for (;;) {
        const Slot& slot = m_slots[at];
        if (slot.entry == kNoRow ||
            (slot.hash == std::uint32_t(hash) &&
             std::u16string_view(m_keys).substr(slot.start, slot.length) == wanted)) {
            return at;
        }
        at = (at + 1) & mask;
    }
}

std::uint32_t SemiJoin::Chains::find(std::u16string_view wanted) const {
    if (m_slots.empty()) {
        return kNoRow;
    }
    return m_slots[slotOf(wanted, hashOf(wanted))].entry;
}

std::uint32_t SemiJoin::Chains::probe(std::u16string_view wanted) {
    if ((m_used + 1) * 10 > m_slots.size() * 7) {
        reserve(m_used + 1, 0);
    }
    m_key = wanted;
    m_hash = hashOf(wanted);
    m_at = slotOf(wanted, m_hash);
    return m_slots[m_at].entry;
}

void SemiJoin::Chains::link(std::uint32_t entry) {
    if (m_next.size() <= entry) {
        m_next.resize(std::size_t(entry) + 1, kNoRow);
    }
    Slot& slot = m_slots[m_at];
    if (slot.entry != kNoRow) {
        m_next[entry] = slot.entry;
        slot.entry = entry;
        return;
    }
    slot.hash = std::uint32_t(m_hash);
    slot.start = std::uint32_t(m_keys.size());
    slot.length = std::uint32_t(m_key.size());
    slot.entry = entry;
    m_keys.append(m_key);
    ++m_used;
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

bool SemiJoin::anyPasses(const Chains& chains, const std::u16string& at) {
    for (std::uint32_t e = chains.find(at); e != kNoRow; e = chains.before(e)) {
        if (passes(e)) {
            return true;
        }
    }
    return false;
}

Truth SemiJoin::test(const BoundExpr* item, EvalContext& row) {
    scratch->outer = &row;
    key.clear();
    for (const auto& outerKey : outerKeys) {
        const Value v = evaluate(*outerKey, *scratch);
        if (isNull(v)) {
            return Truth::False;  // no inner row is equal: the set is empty
        }
        appendKey(key, v);
    }
    if (!in) {
        return anyPasses(byKey, key) ? Truth::True : Truth::False;
    }
    const Value x = evaluate(*item, row);
    if (isNull(x)) {
        // NULL IN a set that is not empty is NULL.
        bool any = false;
        if (outerKeys.empty()) {
            for (std::uint32_t e = 0; e < count && !any; ++e) {
                any = passes(e);
            }
        } else {
            any = anyPasses(byKey, key);
        }
        return any ? Truth::Unknown : Truth::False;
    }
    const std::size_t keyLength = key.size();
    appendKey(key, x);
    if (anyPasses(byKeyItem, key)) {
        return Truth::True;
    }
    key.resize(keyLength);
    return anyPasses(nullItem, key) ? Truth::Unknown : Truth::False;
}

}  // namespace vaskord::data
