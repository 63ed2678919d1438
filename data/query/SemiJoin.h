#pragma once

// EXISTS and IN of a subquery that refers to the query around it, answered
// from one run of the subquery instead of one run per outer row.

#include <sys/mman.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/Value.h"
#include "data/query/Expression.h"
#include "data/query/SqlParser.h"
#include "data/query/ValueOps.h"

namespace vaskord::data {

class Binder;

// Memory for a large table probed at random: aligned to and advised as huge
// pages, so that a probe costs a cache miss and not a page walk as well.
template <typename T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) {}
    T* allocate(std::size_t n);
    void deallocate(T* p, std::size_t) { std::free(p); }
    template <typename U>
    bool operator==(const HugePageAllocator<U>&) const {
        return true;
    }
};

template <typename T>
T* HugePageAllocator<T>::allocate(std::size_t n) {
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kHuge) {
        if (void* p = std::malloc(bytes)) {
            return static_cast<T*>(p);
        }
        throw std::bad_alloc();
    }
    const std::size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
    void* p = std::aligned_alloc(kHuge, rounded);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    ::madvise(p, rounded, MADV_HUGEPAGE);
    return static_cast<T*>(p);
}

// The subquery's WHERE, split into its AND terms, falls in three parts:
//   - terms of its own rows only: applied when it runs, once;
//   - equalities inner = outer: the correlation, a hash key;
//   - any other term naming the outer row (b.x <> a.x): tested per outer
//     row on the inner values it needs, which are kept per key, each set of
//     them once.
// IN adds its item to the key. A row of the outer query then costs one hash
// lookup and a walk over its key's distinct values, however many inner
// rows there are. NULL answers as IN and EXISTS do over the rows the
// subquery would give that outer row: x IN an empty set is False, IN a set
// holding a NULL and not x is NULL, NULL IN a set not empty is NULL.
struct SemiJoin {
    // Entries of equal key, chained: the index holds each key's latest
    // entry, `next` the entry before it. The keys lie in one buffer and the
    // table is open-addressed, so that a key costs no allocation of its own:
    // a subquery over the whole library keeps hundreds of thousands.
    class Chains {
    public:
        // The latest entry of the key, or kNoRow.
        std::uint32_t find(std::u16string_view wanted) const;
        // The same, remembering where the key goes for link(): one probe
        // for a key looked at and then added.
        std::uint32_t probe(std::u16string_view wanted);
        // Adds `entry` as the latest of the key probe() looked at last.
        void link(std::uint32_t entry);
        std::uint32_t before(std::uint32_t entry) const { return m_next[entry]; }
        void reserve(std::size_t keys, std::size_t keyUnits);

    private:
        struct Slot {
            std::uint32_t hash = 0;
            std::uint32_t start = 0;
            std::uint32_t length = 0;
            std::uint32_t entry = 0xFFFFFFFFu;  // kNoRow: empty
        };
        std::size_t slotOf(std::u16string_view wanted, std::uint64_t hash) const;
        void grow();

        std::vector<Slot, HugePageAllocator<Slot>> m_slots;
        std::size_t m_used = 0;
        std::size_t m_at = 0;  // probe(): the key's slot
        std::uint64_t m_hash = 0;
        std::u16string_view m_key;
        std::u16string m_keys;
        std::vector<std::uint32_t> m_next;
    };

    bool in = false;
    // The outer side of each equality, bound in the subquery, where it reads
    // the outer row through OuterColumn.
    std::vector<std::unique_ptr<BoundExpr>> outerKeys;
    // The other terms naming the outer row, the inner columns they read
    // taken from a kept entry (Slot).
    std::vector<std::unique_ptr<BoundExpr>> residual;
    std::size_t stride = 0;  // values an entry keeps: the residual's columns
    std::vector<Value> entries;
    std::uint32_t count = 0;  // entries kept
    Chains byKey;             // EXISTS; IN with equalities: every entry of a key
    Chains byKeyItem;         // IN: key and item
    Chains nullItem;          // IN: key, item NULL
    std::unique_ptr<EvalContext> scratch;
    std::u16string key;  // reused per row

    // `item`: IN's left side, bound in the outer query.
    Truth test(const BoundExpr* item, EvalContext& row);

private:
    bool passes(std::uint32_t entry);
    bool anyPasses(const Chains& chains, const std::u16string& at);
};

// The semi-join of an IN or EXISTS (`expr`) whose subquery refers to the
// query `outer` binds; nullptr when the subquery does not fit (GROUP BY,
// HAVING, TOP, UNION, a term naming the outer row inside a join's ON or a
// nested subquery), and it must run per row.
std::shared_ptr<SemiJoin> planSemiJoin(const SqlExpr& expr, Binder& outer);

}  // namespace vaskord::data
