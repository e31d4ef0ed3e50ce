#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/WholeFile.h"
#include "support/TestEnvironment.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quillore;
using namespace quillore::test;

namespace {

std::string replace(const QString& path, const QByteArray& bytes)
{
    return replaceFileContents(QFile::encodeName(path).toStdString(), bytes.constData(),
                               static_cast<std::size_t>(bytes.size()));
}

} // namespace

TEST(WholeFile, ReplacingWritesTheWholeFileAndLeavesNothingElse)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath("fresh.dot");
    const QString old = dir.filePath("old.dot");
    writeFile(old, QByteArray(100000, 'o'));

    EXPECT_EQ(replace(fresh, "new template"), "");
    EXPECT_EQ(readAll(fresh), "new template");
    EXPECT_EQ(replace(old, "shorter"), "");
    EXPECT_EQ(readAll(old), "shorter");
    EXPECT_EQ(replace(old, QByteArray()), "");
    EXPECT_TRUE(QFileInfo(old).isFile());
    EXPECT_EQ(QFileInfo(old).size(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(WholeFile, ReplacingFailsWithoutTouchingWhatIsThere)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("folder.dot"));
    const struct {
        QString path;
    } cases[] = {{dir.filePath("folder.dot")}, {dir.filePath("missing/t.dot")}, {QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_NE(replace(c.path, "x"), "");
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.dot")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

#ifndef _WIN32
TEST(WholeFile, AReplacedFileKeepsItsModeAndALinkKeepsLeadingToIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("real.dot");
    writeFile(file, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    const QString link = dir.filePath("link.dot");
    ASSERT_TRUE(QFile::link("real.dot", link)); // relative, as links usually are

    EXPECT_EQ(replace(link, "through the link"), "");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(file), "through the link");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A new file gets the mode every new file gets here.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const QString fresh = dir.filePath("fresh.dot");
    EXPECT_EQ(replace(fresh, "x"), "");
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST(WholeFile, ReadingSaysWhatIsAtThePathAndNeverWaitsOnAPipe)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("doc.doc"), "twelve bytes");
    QDir().mkpath(dir.filePath("folder"));
    const QString pipe = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        QString path;
        std::int64_t limit;
        ReadOutcome outcome;
        QByteArray bytes;
    } cases[] = {
        {dir.filePath("doc.doc"), 100, ReadOutcome::Read, "twelve bytes"},
        {dir.filePath("doc.doc"), 12, ReadOutcome::Read, "twelve bytes"},
        {dir.filePath("doc.doc"), 11, ReadOutcome::TooLarge, {}},
        {dir.filePath("none.doc"), 100, ReadOutcome::Missing, {}},
        {dir.filePath("folder"), 100, ReadOutcome::NotAFile, {}},
        {pipe, 100, ReadOutcome::NotAFile, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QByteArray bytes("left over");
        std::string error;
        EXPECT_EQ(readWholeFile(QFile::encodeName(c.path).toStdString(), c.limit, bytes, error),
                  c.outcome);
        if (c.outcome == ReadOutcome::Read) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}
#endif
