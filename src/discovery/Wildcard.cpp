/*
 * Matches file names against Windows-style search patterns, ignoring case. The constructor sorts
 * each pattern into one of three kinds: one that takes every name, a "*" followed by plain text,
 * or anything else. The first two are checked directly. The rest go through matchFrom, a glob loop
 * that backtracks to the last "*". matches() then tries the pattern without its trailing ".*".
 */
#include "discovery/Wildcard.h"

namespace quillore {

namespace {

// Folding an ASCII character needs no Unicode tables.
char16_t folded(QChar c)
{
    // ASCII characters are folded by hand; only other characters use Qt's Unicode case folding.
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u >= 'A' && u <= 'Z' ? static_cast<char16_t>(u + 32) : u;
    return c.toCaseFolded().unicode();
}

bool matchFrom(QStringView name, QStringView pattern)
{
    // Iterative glob with one backtrack point: the last "*" seen.
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    // Example: "*.doc" against "a.b.doc". The loop fails first at ".b" and then again at "b.".
    // Each failure sends the name position back to one past where the star began, until ".doc"
    // lines up.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || folded(pattern[p]) == folded(name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            // Only the last star is retried, one more name character each time; an earlier star
            // never needs to grow once a later one exists.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match an empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

Wildcard::Wildcard(const QString& pattern) : m_pattern(pattern)
{
    // A pattern made only of stars, such as "**", takes every name; an empty pattern does not.
    m_matchesAll = pattern == QLatin1String("*.*") ||
                   (!pattern.isEmpty() && pattern.count(QLatin1Char('*')) == pattern.size());
    if (!pattern.startsWith(QLatin1Char('*')))
        return;
    const QStringView literal = QStringView(pattern).mid(1);
    if (literal.contains(QLatin1Char('*')) || literal.contains(QLatin1Char('?')))
        return;
    // For "*.doc" the suffix is ".doc", folded once here so that each name only needs its tail
    // folded.
    m_isSuffix = true;
    m_suffix.reserve(literal.size());
    for (const QChar c : literal)
        m_suffix += QChar(folded(c));
}

bool Wildcard::matches(const QString& name) const
{
    if (m_matchesAll)
        return true;
    if (m_isSuffix) {
        const qsizetype offset = name.size() - m_suffix.size();
        // A name shorter than the suffix fails this check and goes on to the ".*" test below.
        if (offset >= 0) {
            bool same = true;
            for (qsizetype i = 0; i < m_suffix.size() && same; ++i)
                same = folded(name[offset + i]) == m_suffix[i].unicode();
            if (same)
                return true;
        }
    } else if (matchFrom(name, m_pattern)) {
        return true;
    }
    // Windows lets a trailing ".*" match nothing at all: "*.*" finds "README" too.
    if (m_pattern.endsWith(QLatin1String(".*")))
        return matchFrom(name, QStringView(m_pattern).chopped(2));
    return false;
}

} // namespace quillore
