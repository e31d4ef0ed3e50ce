/*
 * Tests fileAttributes, which gives a path's attribute value. On Unix the cases show that a plain
 * file is 32, read-only adds 1, and a name starting with a dot adds 2. A folder is 16 without the
 * 32, and a symbolic link adds 1024 to what its target gives, or is 1024 alone when it dangles. A
 * path that cannot exist fails with PathNotFound.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/AppError.h"
#include "platform/FileAttributes.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using quillore::test::writeFile;

#ifndef _WIN32
TEST(FileAttributes, UnixFilesMapToTheClassicBits)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeFile(d + "/plain.doc");
    writeFile(d + "/readonly.doc");
    // With only read permission for owner and group, the file already counts as read-only: 33
    // rather than 32.
    QFile::setPermissions(d + "/readonly.doc", QFile::ReadOwner | QFile::ReadGroup);
    writeFile(d + "/.hidden.doc");
    writeFile(d + "/.hiddenro.doc");
    QFile::setPermissions(d + "/.hiddenro.doc", QFile::ReadOwner);
    QDir(d).mkpath("folder");
    QDir(d).mkpath(".config");
    QFile::link(d + "/plain.doc", d + "/tofile");
    QFile::link(d + "/folder", d + "/tofolder");
    QFile::link(d + "/nowhere", d + "/dangling");

    struct Case {
        const char* name;
        int value;
    };
    const Case cases[] = {
        {"plain.doc", 32},  {"readonly.doc", 33}, {".hidden.doc", 34}, {".hiddenro.doc", 35},
        {"folder", 16},     {"folder/", 16},      {".config", 18},     {"tofile", 1056},
        {"tofolder", 1040}, {"dangling", 1024},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileAttributes(d + '/' + c.name), c.value) << c.name;
}
#endif

TEST(FileAttributes, MissingPathsFailQuietlyExceptForTheValue)
{
    QTemporaryDir dir;
    // An empty path fails with PathNotFound as well.
    for (const QString& path :
         {dir.path() + "/missing", dir.path() + "/missing/deeper", QString()}) {
        try {
            fileAttributes(path);
            ADD_FAILURE() << "no failure for " << path.toStdString();
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), errnum::PathNotFound);
        }
    }
    // A file below a file: the path cannot exist either.
    writeFile(dir.path() + "/f");
    // A name below a regular file fails too, even though only the last step is impossible.
    EXPECT_THROW(fileAttributes(dir.path() + "/f/x"), AppError);
}
