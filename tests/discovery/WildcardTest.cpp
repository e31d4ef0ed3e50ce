/*
 * Checks Wildcard against Windows-style rules in a single table. Matching ignores case, including
 * letters beyond ASCII. "*.*" also matches names with no dot, "?" stands for exactly one
 * character, brackets are literal, and an empty pattern matches nothing.
 */
#include <gtest/gtest.h>

#include "discovery/Wildcard.h"

using namespace quillore;

TEST(Wildcard, FollowsWindowsRules)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"Report.doc", "*.doc", true},
        {"REPORT.DOC", "*.doc", true},
        {"report.docx", "*.doc", false},
        {"report.doc.bak", "*.doc", false},
        {".doc", "*.doc", true},
        {"a.b.doc", "*.doc", true},
        {"README", "*.*", true},
        {"a.b", "*.*", true},
        {"README", "*", true},
        {"notes.txt", "*.txt", true},
        {"x..doc", "*..doc", true},
        {"x.doc", "*..doc", false},
        {"a1.doc", "a?.doc", true},
        {"a.doc", "a?.doc", false},
        {"ab1.doc", "a?.doc", false},
        {"Letter", "letter.*", true},
        {"Letter.rtf", "letter.*", true},
        {"[a].doc", "[a].doc", true},
        {"b.doc", "[ab].doc", false},
        {"\u00c9t\u00e9.doc", "\u00e9T\u00c9.*", true},
        {"abcabd", "*abd", true},
        {"abc", "*abd", false},
        {"", "*", true},
        {"", "*.*", true},
        {".", "*.*", true},
        {"a.", "**", true},
        {"x", "*?", true},
        {"", "*?", false},
        {"a", "", false},
    };
    // Both strings go through fromUtf8, because the table literals are UTF-8 and include accented
    // letters.
    for (const Case& c : cases)
        EXPECT_EQ(Wildcard(QString::fromUtf8(c.pattern)).matches(QString::fromUtf8(c.name)),
                  c.match)
            << c.name << " ~ " << c.pattern;
}
