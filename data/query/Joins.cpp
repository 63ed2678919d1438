// The FROM clause: tables read into tuples of row locations, and joined pair
// by pair as the parentheses nest them. Only locations move; a field is read
// when a join key or a condition needs it.

#include "data/query/Joins.h"

#include <algorithm>
#include <unordered_map>

#include "data/Errors.h"
#include "data/query/DerivedRows.h"

namespace vaskord::data {

namespace {

// Row locations a join may hold (256 MB): a cross join of large tables is
// refused before it takes the machine's memory.
constexpr std::size_t kMaxJoinedCells = std::size_t(32) << 20;

struct Part {
    Tuples tuples;
    std::vector<bool> covers;  // which sources the part's tuples hold
};

// Splits a condition into its AND terms.
void andTerms(const SqlExpr& expr, std::vector<const SqlExpr*>& terms) {
    if (expr.kind == SqlExpr::Kind::Binary && expr.op == SqlOp::And) {
        andTerms(*expr.args[0], terms);
        andTerms(*expr.args[1], terms);
        return;
    }
    terms.push_back(&expr);
}

bool inside(const BoundExpr& expr, const std::vector<bool>& covers) {
    const int s = Binder::onlySource(expr);
    return s >= 0 && covers[std::size_t(s)];
}

class Joiner {
public:
    Joiner(Binder& binder, EvalContext& ctx, const std::vector<const BoundExpr*>& whereTerms,
           const SqlFrom& from)
        : m_binder(binder), m_ctx(ctx), m_whereTerms(whereTerms) {
        const std::size_t width = ctx.tables.size();
        std::vector<bool> nullable(width, false);
        int next = 0;
        markNullable(from, false, nullable, next);
        m_filters.resize(width);
        for (const BoundExpr* term : whereTerms) {
            const int s = Binder::onlySource(*term);
            if (s >= 0 && !nullable[std::size_t(s)]) {
                m_filters[std::size_t(s)].push_back(term);
            }
        }
    }

    Part run(const SqlFrom& from) {
        if (from.kind == SqlFrom::Kind::Table) {
            return scan(m_next++);
        }
        Part left = run(*from.left);
        Part right = run(*from.right);
        std::vector<std::unique_ptr<BoundExpr>> owned;
        std::vector<const BoundExpr*> terms;
        if (from.on) {
            std::vector<const SqlExpr*> written;
            andTerms(*from.on, written);
            for (const SqlExpr* term : written) {
                owned.push_back(m_binder.bindRow(*term));
                terms.push_back(owned.back().get());
            }
        } else {
            terms = m_whereTerms;  // a comma: WHERE's equalities may join
        }
        if (from.kind == SqlFrom::Kind::Right) {
            std::swap(left, right);
        }
        return join(std::move(left), std::move(right), terms,
                    from.kind != SqlFrom::Kind::Inner && from.kind != SqlFrom::Kind::Cross,
                    from.kind == SqlFrom::Kind::Cross);
    }

private:
    // The sources an outer join may give as NULL: a WHERE term on them must
    // wait for the join.
    static void markNullable(const SqlFrom& from, bool nullable, std::vector<bool>& out,
                             int& next) {
        if (from.kind == SqlFrom::Kind::Table) {
            out[std::size_t(next++)] = nullable;
            return;
        }
        markNullable(*from.left, nullable || from.kind == SqlFrom::Kind::Right, out, next);
        markNullable(*from.right, nullable || from.kind == SqlFrom::Kind::Left, out, next);
    }

    Part scan(int source) {
        Part part;
        const std::size_t width = m_ctx.tables.size();
        part.tuples.width = width;
        part.covers.assign(width, false);
        part.covers[std::size_t(source)] = true;
        const Table& table = *m_ctx.tables[std::size_t(source)];
        std::vector<RowLocation> pageRows;
        RowLocation none;
        none.page = kNoRow;
        const std::vector<const BoundExpr*>& filters = m_filters[std::size_t(source)];
        const bool derived = !m_ctx.derived.empty() && m_ctx.derived[std::size_t(source)];
        if (filters.empty() && !derived) {
            part.tuples.cells.reserve(m_ctx.db.rowSlots(table) * width);
        }
        std::vector<RowLocation> tuple(width, none);
        const auto keep = [&](const RowLocation& location) {
            tuple[std::size_t(source)] = location;
            if (!filters.empty()) {
                m_ctx.setRow(tuple.data());
                const bool kept = std::all_of(filters.begin(), filters.end(), [&](auto* term) {
                    return evaluateTruth(*term, m_ctx) == Truth::True;
                });
                if (!kept) {
                    return;
                }
            }
            part.tuples.cells.insert(part.tuples.cells.end(), tuple.begin(), tuple.end());
        };
        if (derived) {
            // A query's rows: the location is the row's index.
            const std::size_t rows = m_ctx.derived[std::size_t(source)]->size();
            for (std::size_t i = 0; i < rows; ++i) {
                RowLocation location;
                location.page = std::uint32_t(i);
                keep(location);
            }
            return part;
        }
        for (const std::uint32_t page : table.dataPages) {
            pageRows.clear();
            m_ctx.db.rowsOfPage(table, page, pageRows);
            for (const RowLocation& location : pageRows) {
                keep(location);
            }
        }
        return part;
    }

    std::u16string keyOf(const std::vector<const BoundExpr*>& keys, const RowLocation* tuple,
                         bool& hasNull) {
        m_ctx.setRow(tuple);
        std::u16string key;
        hasNull = false;
        for (const BoundExpr* expr : keys) {
            const Value v = evaluate(*expr, m_ctx);
            hasNull = hasNull || isNull(v);
            appendKey(key, v);
        }
        return key;
    }

    // Left rows in their order, each followed by its matches in the right
    // side's order. `outer`: a left row without a match stays, the right
    // side NULL. `cross`: the terms are WHERE's, which the caller tests.
    Part join(Part left, Part right, const std::vector<const BoundExpr*>& terms, bool outer,
              bool cross) {
        const std::size_t width = left.tuples.width;
        std::vector<const BoundExpr*> leftKeys;
        std::vector<const BoundExpr*> rightKeys;
        std::vector<const BoundExpr*> rest;
        for (const BoundExpr* term : terms) {
            if (term->kind == BoundExpr::Kind::Compare && term->op == SqlOp::Equal) {
                const BoundExpr& a = *term->args[0];
                const BoundExpr& b = *term->args[1];
                if (inside(a, left.covers) && inside(b, right.covers)) {
                    leftKeys.push_back(&a);
                    rightKeys.push_back(&b);
                    continue;
                }
                if (inside(b, left.covers) && inside(a, right.covers)) {
                    leftKeys.push_back(&b);
                    rightKeys.push_back(&a);
                    continue;
                }
            }
            if (!cross) {
                rest.push_back(term);
            }
        }

        Part out;
        out.tuples.width = width;
        out.covers.resize(width);
        for (std::size_t s = 0; s < width; ++s) {
            out.covers[s] = left.covers[s] || right.covers[s];
        }
        std::vector<RowLocation> combined(width);
        const auto addPair = [&](const RowLocation* l, const RowLocation* r) -> bool {
            for (std::size_t s = 0; s < width; ++s) {
                combined[s] = right.covers[s] && r != nullptr ? r[s] : l[s];
                if (right.covers[s] && r == nullptr) {
                    combined[s].page = kNoRow;
                }
            }
            if (r != nullptr && !rest.empty()) {
                m_ctx.setRow(combined.data());
                for (const BoundExpr* term : rest) {
                    if (evaluateTruth(*term, m_ctx) != Truth::True) {
                        return false;
                    }
                }
            }
            if (out.tuples.cells.size() + width > kMaxJoinedCells) {
                raise(QStringLiteral("连接的结果超过 %1 行，查询已中止；请用 ON 或 WHERE "
                                     "中的相等条件缩小连接。")
                          .arg(kMaxJoinedCells / width));
            }
            out.tuples.cells.insert(out.tuples.cells.end(), combined.begin(), combined.end());
            return true;
        };

        const std::size_t rightRows = right.tuples.size();
        if (leftKeys.empty()) {
            for (std::size_t i = 0; i < left.tuples.size(); ++i) {
                bool matched = false;
                for (std::size_t j = 0; j < rightRows; ++j) {
                    matched = addPair(left.tuples.row(i), right.tuples.row(j)) || matched;
                }
                if (outer && !matched) {
                    addPair(left.tuples.row(i), nullptr);
                }
            }
            return out;
        }

        // Equal keys chain through `next`, in the right side's order; the map
        // holds each chain's first row, `tail` its last.
        std::unordered_map<std::u16string, std::uint32_t> first;
        std::vector<std::uint32_t> next(rightRows, kNoRow);
        std::vector<std::uint32_t> tail(rightRows, kNoRow);
        first.reserve(rightRows);
        bool hasNull = false;
        for (std::size_t j = 0; j < rightRows; ++j) {
            std::u16string key = keyOf(rightKeys, right.tuples.row(j), hasNull);
            if (hasNull) {
                continue;  // NULL equals nothing, not even NULL
            }
            const auto [at, added] = first.try_emplace(std::move(key), std::uint32_t(j));
            if (added) {
                tail[j] = std::uint32_t(j);
            } else {
                next[tail[at->second]] = std::uint32_t(j);
                tail[at->second] = std::uint32_t(j);
            }
        }
        tail = {};
        for (std::size_t i = 0; i < left.tuples.size(); ++i) {
            const std::u16string key = keyOf(leftKeys, left.tuples.row(i), hasNull);
            bool matched = false;
            if (!hasNull) {
                const auto found = first.find(key);
                for (std::uint32_t j = found == first.end() ? kNoRow : found->second; j != kNoRow;
                     j = next[j]) {
                    matched = addPair(left.tuples.row(i), right.tuples.row(j)) || matched;
                }
            }
            if (outer && !matched) {
                addPair(left.tuples.row(i), nullptr);
            }
        }
        return out;
    }

    Binder& m_binder;
    EvalContext& m_ctx;
    const std::vector<const BoundExpr*>& m_whereTerms;
    std::vector<std::vector<const BoundExpr*>> m_filters;  // per source: WHERE terms of it alone
    int m_next = 0;
};

}  // namespace

void collectSources(const SqlFrom& from, std::vector<const SqlFrom*>& tables) {
    if (from.kind == SqlFrom::Kind::Table) {
        tables.push_back(&from);
        return;
    }
    collectSources(*from.left, tables);
    collectSources(*from.right, tables);
}

Tuples joinSources(const SqlFrom& from, Binder& binder, EvalContext& ctx,
                   const std::vector<const BoundExpr*>& whereTerms) {
    Joiner joiner(binder, ctx, whereTerms, from);
    return joiner.run(from).tuples;
}

}  // namespace vaskord::data
