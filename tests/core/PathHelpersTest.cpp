/*
 * Pins the rules of the path helpers with tables of input and expected output. With a backslash
 * separator, NormalizePath shortens runs of separators and doubles a single leading backslash into
 * a two-backslash root; four in a row still become two. With a slash separator, a leading slash is
 * a plain root and is not doubled. GetFileExtension takes the text after the last dot anywhere in
 * the string, dots in folder names included. GetFileName takes the text after the last given
 * separator.
 */
#include <gtest/gtest.h>

#include "core/PathHelpers.h"
#include "platform/AppError.h"

using namespace quillore;

namespace {
const QChar Back = QLatin1Char('\\');
const QChar Slash = QLatin1Char('/');

struct Case {
    const char* input;
    const char* expected;
};
} // namespace

TEST(NormalizePath, WindowsSeparatorGivesEveryResultOfTheTable)
{
    // Only the backslash counts as a separator here, so slashes pass through untouched.
    const Case cases[] = {
        {R"(C:\\Docs\Letter.doc)", R"(C:\Docs\Letter.doc)"},
        {R"(C:\Docs\\Letter.doc)", R"(C:\Docs\Letter.doc)"},
        {R"(C:\a\\\b)", R"(C:\a\\b)"},  // three become two
        {R"(C:\a\\\\b)", R"(C:\a\\b)"}, // four become two, not one
        {R"(\\server\share\\file.doc)", R"(\\server\share\file.doc)"},
        {R"(\\\\server\\share\x)", R"(\\server\share\x)"},
        {R"(\Docs\a.doc)", R"(\\Docs\a.doc)"}, // one leading backslash becomes two
        {R"(\)", R"(\\)"},
        {R"(\\\\)", R"(\\)"},
        {"", ""},
        {"C:/a//b", "C:/a//b"}, // "/" is an ordinary character here
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizePath(QString::fromUtf8(c.input), Back), QString::fromUtf8(c.expected))
            << c.input;
}

TEST(NormalizePath, SlashSeparatorTreatsALeadingSlashAsAPlainRoot)
{
    // "///x" keeps two slashes while "//home" drops to one, which separates a run of three from a
    // leading pair.
    const Case cases[] = {
        {"/home//u/a.doc", "/home/u/a.doc"},
        {"//home/u", "/home/u"},
        {"///x", "//x"},
        {"/", "/"},
        {"", ""},
        {R"(a\\b)", R"(a\\b)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizePath(QString::fromUtf8(c.input), Slash), QString::fromUtf8(c.expected))
            << c.input;
}

TEST(GetFileExtension, IsTheTextAfterTheLastDotOfTheWholeString)
{
    // The extension is not limited to the last path part. With no dot at all, the whole input
    // comes back, and a trailing dot gives an empty result.
    const Case cases[] = {
        {"Letter.doc", "doc"},
        {"archive.tar.gz", "gz"},
        {R"(C:\My.Docs\Letter)", R"(Docs\Letter)"},
        {R"(C:\Docs\Letter)", R"(C:\Docs\Letter)"},
        {"a.", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFileExtension(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
            << c.input;
}

// 32766 characters is the longest input accepted; one more raises AppError with errnum::Overflow
// rather than returning.
TEST(GetFileExtension, OverflowsPast32766Characters)
{
    EXPECT_NO_THROW(GetFileExtension(QString(32766, QLatin1Char('a'))));
    try {
        GetFileExtension(QString(32767, QLatin1Char('a')));
        FAIL() << "no overflow";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), errnum::Overflow);
    }
}

// The separator passed decides what is split; given a slash, a backslash path is returned whole.
TEST(GetFileName, IsTheTextAfterTheLastSeparator)
{
    const Case windows[] = {
        {R"(C:\Docs\Letter.doc)", "Letter.doc"},
        {"Letter.doc", "Letter.doc"},
        {R"(C:\Docs\)", ""},
        {"", ""},
    };
    for (const Case& c : windows)
        EXPECT_EQ(GetFileName(QString::fromUtf8(c.input), Back), QString::fromUtf8(c.expected));
    EXPECT_EQ(GetFileName("/home/u/Letter.doc", Slash), "Letter.doc");
    EXPECT_EQ(GetFileName(R"(C:\Docs\a.doc)", Slash), R"(C:\Docs\a.doc)");
}
