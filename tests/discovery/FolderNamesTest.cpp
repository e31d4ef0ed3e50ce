/*
 * Checks the name and path-length rules used when walking folders. HasInvalidChars should reject a
 * name only when it contains a C0 control, DEL or a C1 control, whatever script the name is in.
 * fitsPathLimit and fitsNameLimit compare a whole path or a single name with a PathLimits value
 * that counts either UTF-16 units or encoded bytes. Each check is a table of inputs with the
 * expected result, and every failure prints its input. The last part pins the limits that
 * systemPathLimits reports for the running platform.
 */
#include <gtest/gtest.h>

#include "discovery/FolderNames.h"
#include "platform/PathLimits.h"

using namespace quillore;

// The cases sit on both sides of each range edge: U+001F is rejected and U+0020 accepted, U+007E
// accepted and U+007F rejected, U+0080 and U+009F rejected and U+00A0 accepted. Characters from
// the legacy 128–159 byte range stay valid, so the rule depends on Unicode code points and not on
// legacy bytes. An empty name is valid.
TEST(FolderNames, OnlyControlCharactersMakeANameInvalid)
{
    struct Case {
        QString name;
        bool invalid;
    };
    const Case cases[] = {
        {QString(), false},
        {QStringLiteral("Reports 2021"), false},
        {QStringLiteral("Q1 \u2013 Reports"), false},  // en dash, 150 in Windows-1252
        {QStringLiteral("Jan\u2019s letters"), false}, // curly apostrophe, 146
        {QStringLiteral("\u20ac invoices"), false},    // euro sign, 128
        {QStringLiteral("\u0178"), false},             // 159 in Windows-1252
        {QStringLiteral("Caf\u00e9 \u00bd \u00ff ~!@#$%^&()"), false},
        {QStringLiteral("\u00a0nbsp"), false}, // U+00A0, just above the C1 controls
        {QStringLiteral("what?"), false},
        {QStringLiteral("\u041f\u0438\u0441\u044c\u043c\u0430"), false},       // Cyrillic
        {QStringLiteral("\u0388\u03b3\u03b3\u03c1\u03b1\u03c6\u03b1"), false}, // Greek
        {QStringLiteral("\u6587\u4ef6"), false},                               // Chinese
        {QStringLiteral("emoji \U0001F600"), false}, // beyond the BMP: a surrogate pair
        {QStringLiteral("\u0100"), false},
        {QString(QChar(0)), true},             // U+0000
        {QStringLiteral("a\tb"), true},        // U+0009
        {QStringLiteral("line\nbreak"), true}, // U+000A
        {QStringLiteral("\x1f"), true},        // U+001F
        {QStringLiteral(" "), false},          // U+0020
        {QStringLiteral("~"), false},          // U+007E
        {QStringLiteral("del\x7f"), true},     // U+007F
        {QStringLiteral("\u0080"), true},      // U+0080
        {QStringLiteral("x\u0085y"), true},    // U+0085, next line
        {QStringLiteral("\u009f"), true},      // U+009F
    };
    // toStdString gives UTF-8, so a failing non-ASCII name prints readably.
    for (const Case& c : cases)
        EXPECT_EQ(HasInvalidChars(c.name), c.invalid) << c.name.toStdString();
}

TEST(FolderNames, PathLimitsPerPlatform)
{
    // Windows counts UTF-16 units, with 259 as the limit for both path and name, so 260 fails.
    const PathLimits windows{PathLimits::Unit::Utf16, 259, 259};
    // POSIX counts bytes, allowing 4095 for a path and 255 for one name.
    const PathLimits posix{PathLimits::Unit::EncodedBytes, 4095, 255};
    // Worked limits: 2047 é plus 'a' is 2047*2+1 = 4095 bytes and fits, while 2048 é is 4096 and
    // does not; 1365 han is 4095 bytes, and 1366 is 4098. Under Windows units, 259 é count as 259
    // and fit.
    const QString e = QStringLiteral("\u00e9");   // two bytes in UTF-8
    const QString han = QStringLiteral("\u6587"); // three bytes in UTF-8
    struct Case {
        const char* what;
        // A reference to the local windows or posix object, which outlives both tables.
        const PathLimits& limits;
        QString path;
        bool pathFits;
    };
    const Case paths[] = {
        {"Windows, 259 characters", windows, QString(259, 'a'), true},
        {"Windows, 260 characters", windows, QString(260, 'a'), false},
        {"Windows, 259 characters beyond ASCII", windows, e.repeated(259), true},
        {"Linux, 4095 bytes", posix, QString(4095, 'a'), true},
        {"Linux, 4096 bytes", posix, QString(4096, 'a'), false},
#ifndef _WIN32
        // Counted in the bytes of names as the system encodes them: UTF-8 here.
        {"Linux, 2047 two-byte characters", posix, e.repeated(2047) + 'a', true},
        {"Linux, 2048 two-byte characters", posix, e.repeated(2048), false},
        {"Linux, 1365 three-byte characters", posix, han.repeated(1365), true},
        {"Linux, 1366 three-byte characters", posix, han.repeated(1366), false},
#endif
    };
    for (const Case& c : paths)
        EXPECT_EQ(fitsPathLimit(c.path, c.limits), c.pathFits) << c.what;
    // The same Case type is reused, so path holds a single name here and pathFits holds whether
    // the name fits. Names: 127*2+1 = 255 bytes fits, 128*2 = 256 fails; 85*3 = 255 fits, 86*3 =
    // 258 fails.
    const Case names[] = {
        {"Windows, 259 characters", windows, QString(259, 'a'), true},
        {"Windows, 260 characters", windows, QString(260, 'a'), false},
        {"Linux, 255 bytes", posix, QString(255, 'a'), true},
        {"Linux, 256 bytes", posix, QString(256, 'a'), false},
#ifndef _WIN32
        {"Linux, 127 two-byte characters and one", posix, e.repeated(127) + 'a', true},
        {"Linux, 128 two-byte characters", posix, e.repeated(128), false},
        {"Linux, 85 three-byte characters", posix, han.repeated(85), true},
        {"Linux, 86 three-byte characters", posix, han.repeated(86), false},
#endif
        {"Linux, 300 characters", posix, QString(300, 'a'), false},
    };
    for (const Case& c : names)
        EXPECT_EQ(fitsNameLimit(c.path, c.limits), c.pathFits) << c.what;

    // This system's own.
    const PathLimits own = systemPathLimits();
#ifdef _WIN32
    // Windows must report exactly the 259-unit limits used in the tables above.
    EXPECT_EQ(own.unit, PathLimits::Unit::Utf16);
    EXPECT_EQ(own.longestPath, 259);
    EXPECT_EQ(own.longestName, 259);
#else
    EXPECT_EQ(own.unit, PathLimits::Unit::EncodedBytes);
    // Other systems need a path limit of at least 1023 bytes; only Linux is held to exactly 4095
    // below.
    EXPECT_GE(own.longestPath, 1023);
    EXPECT_EQ(own.longestName, 255);
#endif
#ifdef __linux__
    EXPECT_EQ(own.longestPath, 4095);
#endif
}
