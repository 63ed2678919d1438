// The ORDER BY of a plain scan: each row's keys turned into 64-bit codes as
// the row is read, and one in-place sort of entries that carry the first
// codes, so that the sort compares integers and reaches for the folded text
// only where two long texts begin alike.

#include "data/query/SortKeys.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vaskord::data {

namespace {

// The bits of a double, turned so that unsigned order is numeric order;
// -0 and +0 compare equal, as numbers do.
std::uint64_t numberCode(double number) {
    if (number == 0) {
        number = 0;
    }
    std::uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    return (bits & SortKey::kMarker) ? ~bits : bits | SortKey::kMarker;
}

// From the top: a marker (no text is NULL), the first three units (missing
// ones as zeros), the inexact bit, the top 14 bits of the fourth unit. The
// inexact bit is clear only for a text the three units spell out alone: at
// most three units, none of them zero. Set, it still sorts right: such a text
// has the same first units as an exact one only when it begins with all of
// it, so it comes after.
std::uint64_t textCode(std::u16string_view folded) {
    char16_t unit[4] = {};
    bool exact = folded.size() <= 3;
    for (std::size_t i = 0; i < 4 && i < folded.size(); ++i) {
        unit[i] = folded[i];
        exact = exact && unit[i] != 0;
    }
    return SortKey::kMarker | (std::uint64_t(unit[0]) << 47) | (std::uint64_t(unit[1]) << 31) |
           (std::uint64_t(unit[2]) << 15) | (exact ? 0 : SortKey::kInexact) | (unit[3] >> 2);
}

// Order of two entries whose codes agree before key `from` and, when `from`
// is a key, on it too.
bool lessFrom(const SortEntry& x, const SortEntry& y, const std::vector<SortKey>& keys,
              std::size_t from) {
    for (std::size_t k = from; k < keys.size(); ++k) {
        const std::uint64_t cx = k < kCarriedKeys ? x.code[k] : keys[k].codes[x.index];
        const std::uint64_t cy = k < kCarriedKeys ? y.code[k] : keys[k].codes[y.index];
        if (cx != cy) {
            return cx < cy;
        }
        if (const int c = keys[k].compareText(x.index, y.index, cx); c != 0) {
            return c < 0;
        }
    }
    return x.index < y.index;
}

}  // namespace

void SortKey::reserve(std::size_t rows, bool carried) {
    if (text) {
        textStart.reserve(rows);
        arena.reserve(rows * 8);
    }
    if (!carried) {
        codes.reserve(rows);
    }
}

std::uint64_t SortKey::add(ScanRow& ctx) {
    ScanOperand operand;
    operand.kind = ScanOperand::Kind::Column;
    operand.column = column;
    if (text) {
        const bool present = readText(ctx, operand, ctx.textA);
        textStart.push_back(std::uint32_t(arena.size()));
        if (!present) {
            return descending ? ~std::uint64_t(0) : 0;
        }
        const std::uint64_t code = textCode(ctx.textA);
        if (code & kInexact) {
            arena += ctx.textA;
        }
        return descending ? ~code : code;
    }
    double number = 0;
    if (!readNumber(ctx, operand, number) || std::isnan(number)) {
        number = -std::numeric_limits<double>::infinity();
    }
    return numberCode(descending ? -number : number);
}

int SortKey::compareText(std::uint32_t x, std::uint32_t y, std::uint64_t code) const {
    if (!mayHide(code)) {
        return 0;
    }
    const auto textOf = [this](std::uint32_t row) {
        const std::uint32_t end =
            row + 1 < textStart.size() ? textStart[row + 1] : std::uint32_t(arena.size());
        return std::u16string_view(arena.data() + textStart[row], end - textStart[row]);
    };
    const int c = textOf(x).compare(textOf(y));
    const int order = c < 0 ? -1 : (c > 0 ? 1 : 0);
    return descending ? -order : order;
}

void addSortEntry(std::vector<SortEntry>& entries, std::vector<SortKey>& keys, ScanRow& ctx) {
    SortEntry entry{{}, std::uint32_t(entries.size())};
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::uint64_t code = keys[k].add(ctx);
        if (k < kCarriedKeys) {
            entry.code[k] = code;
        } else {
            keys[k].codes.push_back(code);
        }
    }
    entries.push_back(entry);
}

// Most pairs part on a carried code, which is all the inlined comparison
// looks at; a key absent from the entry leaves its code 0 in both.
void sortRows(std::vector<RowLocation>& rows, std::vector<SortEntry>& entries,
              std::vector<SortKey>& keys) {
    // Per carried key, what turns a code into one where the inexact bit
    // shows: a code of a number key or of no key never hides anything.
    std::uint64_t flip[kCarriedKeys] = {};
    std::uint64_t hides[kCarriedKeys] = {};
    for (std::size_t k = 0; k < kCarriedKeys && k < keys.size(); ++k) {
        flip[k] = keys[k].descending ? ~std::uint64_t(0) : 0;
        hides[k] = keys[k].text ? SortKey::kInexact : 0;
    }
    std::sort(entries.begin(), entries.end(), [&](const SortEntry& x, const SortEntry& y) {
        for (std::size_t k = 0; k < kCarriedKeys; ++k) {
            if (x.code[k] != y.code[k]) {
                return x.code[k] < y.code[k];
            }
            if (((x.code[k] ^ flip[k]) & hides[k]) != 0) {
                return lessFrom(x, y, keys, k);
            }
        }
        return lessFrom(x, y, keys, kCarriedKeys);
    });
    keys.clear();
    std::vector<RowLocation> sorted(rows.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        sorted[i] = rows[entries[i].index];
    }
    entries = {};
    rows = std::move(sorted);
}

}  // namespace vaskord::data
