#pragma once

// Access's LIKE in its two query modes and the case folding every text
// comparison of the engine uses: one documented, bounded routine.

#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vaskord::data {

// The text form used for comparing and matching: each UTF-16 unit case-folded
// (ASCII fast, the rest through Unicode simple case folding), so that "ab",
// "AB" and "Ab" are equal as Access's text comparison has them.
void foldCaseInto(std::u16string_view text, std::u16string& out);
std::u16string foldCase(std::u16string_view text);

// The two wildcard sets of Access. ANSI-89 is what Access's own query window
// uses in a file left at its default; ANSI-92 is what the OLE DB provider
// (and so the window's candidate query) always uses.
enum class LikeMode : std::uint8_t { Ansi89, Ansi92 };

// A LIKE pattern that holds the other mode's wildcards, and whether it matched
// any text: one that matched nothing was most likely written for the other
// mode. Keyed by the pattern's place in the SQL text.
struct LikeSuspect {
    QString pattern;
    bool matched = false;
};
using LikeSuspects = std::map<qsizetype, LikeSuspect>;

// A LIKE pattern, prepared once per query.
//
// Wildcard rules:
//                       ANSI-89   ANSI-92
//   any run, or none      *         %
//   one character         ?         _      (a surrogate pair counts as one)
//   one digit 0-9         #         -
//   [charlist]          one character of the list, in both modes
//   [!charlist]         one character not in the list, in both modes
// Every other character matches itself, ignoring letter case (the pattern
// and the text are both case-folded); the other mode's wildcards are plain
// characters. Inside brackets every character stands for itself ("[*]" is a
// star, "[[]" a bracket); "a-z" is a range, in ascending order; a hyphen first
// (after the "!") or last is a hyphen; "[]" stands for nothing at all; "]"
// outside brackets is itself. There is no escape character. A "[" left open
// or a descending range is refused, as Access refuses them.
//
// Matching is bounded: a run of stars collapses into one, each star is
// retried at most once per text position (the last star wins, earlier ones
// never need to backtrack), so the cost is at most pattern length × text
// length; a text shorter than the pattern's fixed characters fails at once.
class LikePattern {
public:
    static constexpr std::size_t kMaxLength = 4000;

    LikePattern() = default;
    // The pattern as written, not yet folded. Longer than kMaxLength, a "["
    // left open or a range written backwards: throws DatabaseError.
    explicit LikePattern(std::u16string_view pattern, LikeMode mode = LikeMode::Ansi92);

    // `foldedText` must already be case-folded.
    bool matches(std::u16string_view foldedText) const;

    // Whether the pattern holds a wildcard of the other mode (outside brackets).
    bool holdsOtherModeWildcards() const { return m_otherModeWildcards; }

    // From now on a match is noted in `suspects` under `position`, if the
    // pattern holds the other mode's wildcards; `suspects` may be null.
    void reportTo(LikeSuspects* suspects, qsizetype position, const QString& pattern);

private:
    struct Element {
        enum class Kind : std::uint8_t { Unit, AnyRun, One, Digit, Class } kind = Kind::Unit;
        bool negated = false;     // Class
        char16_t unit = 0;        // Unit, folded
        std::uint32_t first = 0;  // Class: its ranges in m_ranges
        std::uint32_t last = 0;
    };
    struct Range {
        char32_t low;
        char32_t high;
    };

    void addClass(std::u16string_view pattern, std::size_t& i);
    bool step(const Element& element, std::u16string_view text, std::size_t& t) const;

    std::vector<Element> m_elements;  // runs of stars collapsed
    std::vector<Range> m_ranges;
    std::size_t m_minimumUnits = 0;  // code units the text needs at the least
    bool m_otherModeWildcards = false;
    bool* m_matched = nullptr;  // where a match is noted, if anywhere
};

}  // namespace vaskord::data
