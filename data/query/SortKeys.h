#pragma once

// ORDER BY for a plain scan: sort codes made as each row is read and one
// sort over them.

#include <cstdint>
#include <string>
#include <vector>

#include "data/access/Rows.h"
#include "data/query/ScanCondition.h"

namespace vaskord::data {

// Sort keys are worked out once per row while scanning, each as a 64-bit
// code whose unsigned order is the key's order: NULL lowest, negated or
// complemented when descending. A number's or date's code is exact; so is a
// short text's. A longer text's code holds its first folded units, and only
// codes that are equal and not exact send the comparison to the whole folded
// text, kept for that in one shared buffer.
struct SortKey {
    const Column* column = nullptr;
    bool descending = false;
    bool text = false;
    std::u16string arena;                  // text keys: the folded texts codes do not hold
    std::vector<std::uint32_t> textStart;  // text keys: where each row's text starts
    std::vector<std::uint64_t> codes;      // keys the sort entries do not carry

    static constexpr std::uint64_t kMarker = std::uint64_t(1) << 63;
    static constexpr std::uint64_t kInexact = std::uint64_t(1) << 14;

    // Room for `rows` rows, taken from the system as the rows come.
    void reserve(std::size_t rows, bool carried);
    // The row's code; a text the code does not hold goes to the arena.
    std::uint64_t add(ScanRow& ctx);
    // Whether rows with this code may still differ: only inexact texts may.
    bool mayHide(std::uint64_t code) const {
        return text && ((descending ? ~code : code) & kInexact) != 0;
    }
    // Order of two rows whose codes are equal.
    int compareText(std::uint32_t x, std::uint32_t y, std::uint64_t code) const;
};

// Each sort entry carries the codes of the first keys, so most comparisons
// touch only the entries; the row index as the last key makes the in-place
// sort stable without the extra buffer a stable sort would take.
inline constexpr std::size_t kCarriedKeys = 3;

struct SortEntry {
    std::uint64_t code[kCarriedKeys];
    std::uint32_t index;
};

// The keys of the row `ctx` is on, as the next entry.
void addSortEntry(std::vector<SortEntry>& entries, std::vector<SortKey>& keys, ScanRow& ctx);

// Sorts the rows by the keys, ties kept in the table's order; the entries and
// the keys are spent.
void sortRows(std::vector<RowLocation>& rows, std::vector<SortEntry>& entries,
              std::vector<SortKey>& keys);

}  // namespace vaskord::data
