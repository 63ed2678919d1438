// LIKE of Access's two query modes and the case folding behind every text
// comparison: a pattern is compiled once per query into a list of elements
// (a folded character, a run, one character, a digit, a character list), and
// matched against folded text in time bounded by the pattern's length times
// the text's (Like.h lists the rules).

#include "data/query/Like.h"

#include <QChar>
#include <QString>

#include "data/Errors.h"

namespace vaskord::data {

namespace {

bool isHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The width of the character starting at text[i]: 2 for a whole surrogate pair.
std::size_t charWidth(std::u16string_view text, std::size_t i) {
    return (isHigh(text[i]) && i + 1 < text.size() && isLow(text[i + 1])) ? 2 : 1;
}

char32_t codePoint(std::u16string_view text, std::size_t i, std::size_t width) {
    return width == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : char32_t(text[i]);
}

char16_t foldUnit(char16_t c) {
    if (c < 0x80) {
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    }
    return isHigh(c) || isLow(c) ? c : QChar::toCaseFolded(c);
}

[[noreturn]] void invalidPattern(std::u16string_view pattern, const QString& why) {
    raise(QStringLiteral("LIKE 模式 '%1' 无效：%2。")
              .arg(QString::fromUtf16(pattern.data(), qsizetype(pattern.size())), why));
}

}  // namespace

void foldCaseInto(std::u16string_view text, std::u16string& out) {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[i] = foldUnit(text[i]);
    }
}

std::u16string foldCase(std::u16string_view text) {
    std::u16string out;
    foldCaseInto(text, out);
    return out;
}

LikePattern::LikePattern(std::u16string_view pattern, LikeMode mode) {
    if (pattern.size() > kMaxLength) {
        raise(QStringLiteral("LIKE 模式过长（超过 %1 个字符）。").arg(kMaxLength));
    }
    const bool ansi89 = mode == LikeMode::Ansi89;
    const char16_t anyRun = ansi89 ? u'*' : u'%';
    const char16_t one = ansi89 ? u'?' : u'_';
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        Element element;
        if (c == anyRun) {
            if (m_elements.empty() || m_elements.back().kind != Element::Kind::AnyRun) {
                element.kind = Element::Kind::AnyRun;
                m_elements.push_back(element);
            }
            continue;
        }
        if (c == u'[') {
            addClass(pattern, i);
            continue;
        }
        ++m_minimumUnits;
        if (c == one) {
            element.kind = Element::Kind::One;
        } else if (ansi89 && c == u'#') {
            element.kind = Element::Kind::Digit;
        } else {
            m_otherModeWildcards =
                m_otherModeWildcards ||
                (ansi89 ? (c == u'%' || c == u'_') : (c == u'*' || c == u'?' || c == u'#'));
            element.unit = foldUnit(c);
        }
        m_elements.push_back(element);
    }
}

// [charlist] or [!charlist], from the "[" at `i`; `i` is left on the "]".
void LikePattern::addClass(std::u16string_view pattern, std::size_t& i) {
    const std::size_t open = i;
    const std::size_t close = pattern.find(u']', open + 1);
    if (close == std::u16string_view::npos) {
        invalidPattern(pattern,
                       QStringLiteral("第 %1 个字符处的 '[' 没有配对的 ']'").arg(open + 1));
    }
    i = close;
    std::size_t k = open + 1;
    if (k == close) {
        return;  // "[]" stands for nothing
    }
    Element element;
    element.kind = Element::Kind::Class;
    if (pattern[k] == u'!') {
        element.negated = true;
        ++k;
    }
    element.first = std::uint32_t(m_ranges.size());
    while (k < close) {
        const std::size_t width = charWidth(pattern, k);
        const char32_t low = codePoint(pattern, k, width);
        k += width;
        char32_t high = low;
        // A hyphen between two members makes a range; first or last it is itself.
        if (k + 1 < close && pattern[k] == u'-') {
            const std::size_t highWidth = charWidth(pattern, k + 1);
            high = codePoint(pattern, k + 1, highWidth);
            k += 1 + highWidth;
            if (high < low) {
                invalidPattern(pattern,
                               QStringLiteral("范围 %1-%2 的顺序颠倒")
                                   .arg(QString::fromUcs4(&low, 1), QString::fromUcs4(&high, 1)));
            }
        }
        m_ranges.push_back({low, high});
    }
    element.last = std::uint32_t(m_ranges.size());
    m_elements.push_back(element);
    ++m_minimumUnits;
}

void LikePattern::reportTo(LikeSuspects* suspects, qsizetype position, const QString& pattern) {
    if (suspects == nullptr || !m_otherModeWildcards) {
        return;
    }
    LikeSuspect& suspect = (*suspects)[position];
    suspect.pattern = pattern;
    m_matched = &suspect.matched;
}

// Whether the element takes the character at `t`; if so `t` moves past it.
bool LikePattern::step(const Element& element, std::u16string_view text, std::size_t& t) const {
    switch (element.kind) {
        case Element::Kind::Unit:
            if (text[t] != element.unit) {
                return false;
            }
            ++t;
            return true;
        case Element::Kind::One:
            t += charWidth(text, t);
            return true;
        case Element::Kind::Digit:
            if (text[t] < u'0' || text[t] > u'9') {
                return false;
            }
            ++t;
            return true;
        case Element::Kind::Class: {
            const std::size_t width = charWidth(text, t);
            const char32_t c = codePoint(text, t, width);
            // The text is folded; the list is as written, so its upper-case
            // letters are met through the character's upper case.
            const char32_t upper = QChar::toUpper(c);
            bool member = false;
            for (std::uint32_t r = element.first; r < element.last && !member; ++r) {
                const Range& range = m_ranges[r];
                member = (c >= range.low && c <= range.high) ||
                         (upper >= range.low && upper <= range.high);
            }
            if (member == element.negated) {
                return false;
            }
            t += width;
            return true;
        }
        case Element::Kind::AnyRun:
            break;
    }
    return false;
}

bool LikePattern::matches(std::u16string_view text) const {
    if (text.size() < m_minimumUnits) {
        return false;
    }
    const std::size_t count = m_elements.size();
    std::size_t p = 0;
    std::size_t t = 0;
    // Where the last run was seen, and the text position it is now stretched to.
    std::size_t starP = std::size_t(-1);
    std::size_t starT = 0;
    bool matched = false;
    for (;;) {
        if (t == text.size()) {
            while (p < count && m_elements[p].kind == Element::Kind::AnyRun) {
                ++p;
            }
            matched = p == count;
            break;
        }
        if (p < count && m_elements[p].kind == Element::Kind::AnyRun) {
            starP = ++p;
            starT = t;
            if (p == count) {
                matched = true;  // a trailing run takes the rest
                break;
            }
            continue;
        }
        if (p < count && step(m_elements[p], text, t)) {
            ++p;
            continue;
        }
        if (starP == std::size_t(-1)) {
            break;
        }
        // Let the last run swallow one more character and retry after it.
        starT += charWidth(text, starT);
        p = starP;
        t = starT;
    }
    if (matched && m_matched != nullptr) {
        *m_matched = true;
    }
    return matched;
}

}  // namespace vaskord::data
