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
        bool exists;
        bool folder;
    };
    const Case cases[] = {
        {"plain.doc", 32, true, false},   {"readonly.doc", 33, true, false},
        {".hidden.doc", 34, true, false}, {".hiddenro.doc", 35, true, false},
        {"folder", 16, false, true},      {"folder/", 16, false, true},
        {".config", 18, false, true},     {"tofile", 1056, true, false},
        {"tofolder", 1040, false, true},  {"dangling", 1024, false, false},
    };
    for (const Case& c : cases) {
        const QString path = d + '/' + c.name;
        EXPECT_EQ(fileAttributes(path), c.value) << c.name;
        EXPECT_EQ(FileExists(path), c.exists) << c.name;
        EXPECT_EQ(IsFolder(path), c.folder) << c.name;
    }
}
#endif

TEST(FileAttributes, MissingPathsFailQuietlyExceptForTheValue)
{
    QTemporaryDir dir;
    for (const QString& path :
         {dir.path() + "/missing", dir.path() + "/missing/deeper", QString()}) {
        EXPECT_FALSE(FileExists(path));
        EXPECT_FALSE(IsFolder(path));
        try {
            fileAttributes(path);
            ADD_FAILURE() << "no failure for " << path.toStdString();
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), errnum::PathNotFound);
        }
    }
    // A file below a file: the path cannot exist either.
    writeFile(dir.path() + "/f");
    EXPECT_FALSE(FileExists(dir.path() + "/f/x"));
}
