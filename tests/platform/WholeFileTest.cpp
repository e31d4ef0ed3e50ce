/*
 * Tests the whole-file routines. replaceFileContents writes a file's new content in full or leaves
 * the old content as it was. readWholeFile reads a file up to a size limit, and sameFile tells
 * whether two paths lead to one file. commitWrittenFile moves or copies a file written elsewhere
 * into place under the same rules. Fault uses setWriteFaultHook to inject one error at one
 * WriteStep, and can make unnamed temporary files unavailable so the named path is tested too.
 * Most cases compare namesIn before and after, so no temporary file may be left behind, whether
 * the write succeeds or fails.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSeams.h"
#include "platform/WholeFile.h"
#include "support/TestEnvironment.h"

#ifndef _WIN32
#include <cerrno>

#include <ctime>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace quillore;
using namespace quillore::test;

namespace {

std::string replace(const QString& path, const QByteArray& bytes)
{
    // Returns only the problem text; an empty string means the write succeeded.
    return replaceFileContents(QFile::encodeName(path).toStdString(), bytes.constData(),
                               static_cast<std::size_t>(bytes.size()))
        .problem;
}

} // namespace

TEST(WholeFile, ReplacingWritesTheWholeFileAndLeavesNothingElse)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath("fresh.dot");
    const QString old = dir.filePath("old.dot");
    writeFile(old, QByteArray(100000, 'o'));

    // A new file is created, an existing 100000-byte file shrinks to the new content, and empty
    // content leaves a zero-length file rather than removing it.
    EXPECT_EQ(replace(fresh, "new template"), "");
    EXPECT_EQ(readAll(fresh), "new template");
    EXPECT_EQ(replace(old, "shorter"), "");
    EXPECT_EQ(readAll(old), "shorter");
    EXPECT_EQ(replace(old, QByteArray()), "");
    EXPECT_TRUE(QFileInfo(old).isFile());
    EXPECT_EQ(QFileInfo(old).size(), 0);
    // Exactly the two targets remain, hidden names included, so no temporary file survives.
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
    // The folder is still a folder and no file appeared, so a failed write leaves nothing behind.
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.dot")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

#ifndef _WIN32
TEST(WholeFile, AReplacedFileKeepsItsModeAndANewOneGetsTheUsualMode)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("real.dot");
    writeFile(file, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);

    EXPECT_EQ(replace(file, "new"), "");
    EXPECT_EQ(readAll(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // Replacing keeps the 0640 mode of the file being replaced.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A new file gets the mode every new file gets here.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // mask is the umask in force, read by setting it and putting it straight back. With 022, a new
    // file is expected at 0644.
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
    // bytes starts with "left over", so a successful Read must replace it entirely. The limit
    // includes its own size: 12 bytes are read under a limit of 12 but are TooLarge under 11. A
    // FIFO counts as NotAFile, so the read never blocks on it.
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

#ifndef _WIN32
namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

WriteResult writeFor(const QString& path, const QByteArray& bytes, const QString& document)
{
    WriteOptions options;
    // The document path lets the writer refuse to write over the document itself and, as the
    // administrator case shows, give a new template the document's owner and group.
    options.document = encoded(document).toStdString();
    return replaceFileContents(encoded(path).toStdString(), bytes.constData(),
                               static_cast<std::size_t>(bytes.size()), options);
}

std::string replaceFor(const QString& path, const QByteArray& bytes, const QString& document)
{
    return writeFor(path, bytes, document).problem;
}

// Every name in the folder, hidden ones too, links included.
QStringList namesIn(const QString& folder)
{
    // Hidden and System bring in dot names and links, dangling ones included; sorting makes two
    // listings directly comparable.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Injects one system error at one moment of every write while it lives (none when error is
// 0); with named, also as on a file system without unnamed temporary files.
class Fault {
public:
    Fault(WriteStep step, int error, bool named = false)
    {
        // The hook is called at each WriteStep with a path. It returns an errno to fail that step,
        // or 0 to go on. With named, the UnnamedTemporary step fails with EOPNOTSUPP, so the write
        // must go through a named temporary file instead.
        setWriteFaultHook([step, error, named](WriteStep at, const std::string&) {
            if (named && at == WriteStep::UnnamedTemporary)
                return EOPNOTSUPP;
            return at == step ? error : 0;
        });
    }
    Fault(const Fault&) = delete;
    Fault& operator=(const Fault&) = delete;
    // Clearing the hook when the Fault goes keeps later writes free of faults; copying is deleted,
    // so only one object ever clears it.
    ~Fault() { setWriteFaultHook({}); }
};

} // namespace

TEST(WholeFileLinks, ALinkAtTheTargetIsNeverWrittenThroughNorReplaced)
{
    const struct {
        const char* what;
        const char* linkTo; // relative to the folder; "outside" lies beside it
    } cases[] = {
        {"a link to a file outside the folder", "../outside/victim.txt"},
        {"a dangling link leading outside", "../outside/new.txt"},
        {"a link to the document itself", "a.doc"},
        {"a link to another file beside it", "b.txt"},
        {"a link to a folder", "sub"},
    };
    // Every case runs twice: once with unnamed temporary files and once with them unavailable.
    for (const bool named : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (named ? " (named temporary)" : ""));
            QTemporaryDir root;
            const QString folder = root.filePath("docs");
            writeFile(root.filePath("outside/victim.txt"), "outside");
            writeFile(folder + "/a.doc", "document");
            writeFile(folder + "/b.txt", "beside");
            QDir().mkpath(folder + "/sub");
            const QString target = folder + "/a.dot";
            // The link target is relative to docs, so "../outside/new.txt" dangles into the
            // neighbouring folder and "a.doc" points at the document.
            ASSERT_TRUE(QFile::link(QString::fromLatin1(c.linkTo), target));
            const QStringList before = namesIn(folder);
            std::optional<Fault> fault;
            if (named)
                fault.emplace(WriteStep::Place, 0, true);

            const std::string problem = replaceFor(target, "template", folder + "/a.doc");
            // The refusal must mention the symbolic link. The link must still point where it did,
            // and nothing outside, the document, the neighbouring file or the folder's names may
            // change.
            EXPECT_NE(problem.find("symbolic link"), std::string::npos) << problem;
            EXPECT_EQ(QFileInfo(target).symLinkTarget(),
                      QFileInfo(folder + "/" + c.linkTo).absoluteFilePath());
            EXPECT_EQ(readAll(root.filePath("outside/victim.txt")), "outside");
            EXPECT_FALSE(QFileInfo::exists(root.filePath("outside/new.txt")));
            EXPECT_EQ(readAll(folder + "/a.doc"), "document");
            EXPECT_EQ(readAll(folder + "/b.txt"), "beside");
            EXPECT_EQ(namesIn(folder), before);
            EXPECT_EQ(namesIn(root.filePath("outside")), QStringList{"victim.txt"});
        }
    }
}

TEST(WholeFileOwnTarget, TheDocumentItselfIsNeverTheTarget)
{
    const struct {
        const char* what;
        bool hardLink;
        bool samePath;
    } cases[] = {
        {"the same path", false, true},
        {"a hard link to the document", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString document = writeFile(dir.filePath("a.dot"), "word 6 template");
        QString target = document;
        // A hard link is another name for the same file, so the check has to compare files, not
        // path strings.
        if (c.hardLink) {
            target = dir.filePath("b.dot");
            ASSERT_EQ(::link(encoded(document).constData(), encoded(target).constData()), 0);
        }
        const std::string problem = replaceFor(target, "re-saved", document);
        EXPECT_NE(problem.find("the document itself"), std::string::npos) << problem;
        EXPECT_EQ(readAll(document), "word 6 template");
        EXPECT_EQ(readAll(target), "word 6 template");
        // Both names stay in the hard-link case, and no temporary name is added in either case.
        EXPECT_EQ(namesIn(dir.path()).size(), c.hardLink ? 2 : 1);
    }
    QTemporaryDir dir;
    const QString a = writeFile(dir.filePath("a.doc"), "a");
    const QString b = writeFile(dir.filePath("b.doc"), "b");
    ASSERT_TRUE(QFile::link("a.doc", dir.filePath("link.doc")));
    ASSERT_EQ(::link(encoded(a).constData(), encoded(dir.filePath("hard.doc")).constData()), 0);
    // sameFile follows a symbolic link and recognises a hard link; a missing path never counts as
    // the same file.
    EXPECT_TRUE(sameFile(encoded(a).toStdString(), encoded(a).toStdString()));
    EXPECT_TRUE(
        sameFile(encoded(a).toStdString(), encoded(dir.filePath("link.doc")).toStdString()));
    EXPECT_TRUE(
        sameFile(encoded(dir.filePath("hard.doc")).toStdString(), encoded(a).toStdString()));
    EXPECT_FALSE(sameFile(encoded(a).toStdString(), encoded(b).toStdString()));
    EXPECT_FALSE(sameFile(encoded(a).toStdString(), encoded(dir.filePath("none")).toStdString()));
}

TEST(WholeFilePermissions, RefusalsAndFailuresLeaveTheTargetAndNoTemporaryFile)
{
    const struct {
        const char* what;
        WriteStep step;
        int error; // 0: the target is made read-only by its permission bits instead
        WriteRefusal refusal;
        const char* says;
        bool newToo; // a new template fails the same way
    } cases[] = {
        {"a read-only template (for the administrator too)", WriteStep::Write, 0,
         WriteRefusal::ReadOnly, "read-only", false},
        {"a template this user may not write (another's, in a folder anyone may write)",
         WriteStep::Access, EACCES, WriteRefusal::ReadOnly, "read-only for this user", false},
        {"a template whose owner and group cannot be kept", WriteStep::Owner, EPERM,
         WriteRefusal::ReadOnly, "its owner and group cannot be kept", false},
        {"no permission to create a file in the folder", WriteStep::NamedTemporary, EACCES,
         WriteRefusal::SystemError, "permission denied", true},
        {"a full disk while writing", WriteStep::Write, ENOSPC, WriteRefusal::SystemError,
         "the disk is full", true},
        {"a failing flush", WriteStep::Flush, EIO, WriteRefusal::SystemError, "Input/output error",
         false},
        {"a refused rename", WriteStep::Place, EACCES, WriteRefusal::SystemError,
         "permission denied", true},
    };
    for (const bool named : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (named ? " (named temporary)" : ""));
            QTemporaryDir dir;
            const QString document = writeFile(dir.filePath("a.doc"), "document");
            const QString target = writeFile(dir.filePath("a.dot"), "old template");
            // With error 0 the refusal must come from the 0444 permission bits alone.
            if (c.error == 0) {
                ASSERT_EQ(::chmod(encoded(target).constData(), 0444), 0);
            }
            const QStringList before = namesIn(dir.path());
            std::optional<Fault> fault;
            // NamedTemporary is only reached when unnamed temporary files are unavailable, so that
            // fault always needs named set. When the bits make the file read-only, the named pass
            // only disables unnamed temporary files.
            if (c.error != 0 && (named || c.step == WriteStep::NamedTemporary))
                fault.emplace(c.step, c.error, true);
            else if (c.error != 0)
                fault.emplace(c.step, c.error);
            else if (named)
                fault.emplace(WriteStep::Write, 0, true);

            const WriteResult result = writeFor(target, "new template", document);
            EXPECT_EQ(result.refusal, c.refusal);
            EXPECT_NE(result.problem.find(c.says), std::string::npos) << result.problem;
            // Whatever the refusal, the old template stays intact and the folder gains no names.
            EXPECT_EQ(readAll(target), "old template");
            EXPECT_EQ(namesIn(dir.path()), before);

            // A new template fails the same way and leaves nothing either, or is written.
            const QString fresh = dir.filePath("fresh.dot");
            const WriteResult freshResult = writeFor(fresh, "new", document);
            // Failures tied to the folder or the disk hit a new file the same way. The read-only,
            // access, owner and flush cases let a new file be written, as the table's newToo
            // column says.
            if (c.newToo) {
                EXPECT_NE(freshResult.problem.find(c.says), std::string::npos);
                EXPECT_EQ(namesIn(dir.path()), before);
            } else {
                EXPECT_TRUE(freshResult.ok()) << freshResult.problem;
            }
        }
    }
}

TEST(WholeFilePermissions, AReplacedTemplateKeepsItsOwnerAndANewOneTakesTheDocuments)
{
    // Giving files to other users needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the administrator can give files away";
    QTemporaryDir dir;
    const QString document = writeFile(dir.filePath("a.doc"), "document");
    ASSERT_EQ(::chown(encoded(document).constData(), 4321, 8765), 0);
    const QString existing = writeFile(dir.filePath("b.dot"), "old");
    ASSERT_EQ(::chown(encoded(existing).constData(), 1234, 5678), 0);
    ASSERT_EQ(::chmod(encoded(existing).constData(), 0640), 0);
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        std::optional<Fault> fault;
        if (named)
            fault.emplace(WriteStep::Write, 0, true);
        // The named pass uses a different new name, since a.dot already exists after the first
        // pass.
        const QString fresh = dir.filePath(named ? "c.dot" : "a.dot");
        EXPECT_EQ(replaceFor(existing, "new", document), "");
        EXPECT_EQ(replaceFor(fresh, "new", document), "");
        struct stat st {};
        ASSERT_EQ(::stat(encoded(existing).constData(), &st), 0);
        // The replaced template keeps its owner, group and full mode, set-id bits included; the
        // new one takes the document's owner and group.
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        ASSERT_EQ(::stat(encoded(fresh).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 8765u);
    }
}

TEST(WholeFileNames, TheLongestNamesAreCreatedAndReplacedWithShortTemporaryNames)
{
    // The first name fills the usual 255-byte name limit. A temporary name built by adding to the
    // target's name could not be created, so each write must succeed with short names of its own.
    const QString longest = QString(251, QLatin1Char('n')) + ".dot"; // 255 bytes
    const QString longUtf8 = QString(83, QChar(0x00E9)) + "ab.dot";  // 254 bytes in UTF-8
    for (const bool named : {false, true}) {
        for (const QString& name : {longest, longUtf8}) {
            SCOPED_TRACE((named ? "named temporary, " : "") + std::to_string(name.size()));
            QTemporaryDir dir;
            std::optional<Fault> fault;
            if (named)
                fault.emplace(WriteStep::Write, 0, true);
            const QString target = dir.filePath(name);
            // An empty document path is allowed; only the target is written, and after both writes
            // it is the only name in the folder.
            EXPECT_EQ(replaceFor(target, "first", {}), "");
            EXPECT_EQ(replaceFor(target, "second", {}), "");
            EXPECT_EQ(readAll(target), "second");
            EXPECT_EQ(namesIn(dir.path()), QStringList{name});
        }
    }
    QTemporaryDir dir;
    const QString tooLong = dir.filePath(QString(300, QLatin1Char('n')) + ".dot");
    // A 304-character name must be refused with a problem that says it is too long.
    EXPECT_NE(replaceFor(tooLong, "x", {}).find("too long"), std::string::npos);
}

TEST(WholeFileLeftovers, OnlyStaleTemporaryFilesGoWhenTheFolderIsWrittenAgain)
{
    QTemporaryDir dir;
    // A process that has ended: its id is free until the system reuses it.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    // The child exits at once and is reaped, leaving a process id that no longer runs.
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    // ".~ql" + machine (8) + process (8) + counter (4) + ".tmp", as this process names them.
    const std::string ours = QFileInfo(QString::fromStdString(temporaryPathBeside(
                                           encoded(dir.filePath("x.dot")).toStdString())))
                                 .fileName()
                                 .toStdString();
    // 4 + 8 + 8 + 4 + 4 = 28 characters, so offsets 12 to 23 hold the process and counter parts.
    ASSERT_EQ(ours.size(), 28u);
    // Each case its own counter, so that no two share a name.
    unsigned counter = 0;
    const auto named = [&](bool thisMachine, unsigned pid) {
        std::string name = ours;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08x%04x", pid, ++counter);
        // Overwrites the process and counter: for example pid 0x1f40 with counter 3 gives
        // "00001f400003".
        name.replace(12, 12, digits);
        if (!thisMachine)
            name[4] = name[4] == 'a' ? 'b' : 'a';
        return name;
    };
    const auto older = [&](unsigned pid) {
        char name[32];
        // The older form has no machine part: ".~ql", 8 hex digits for the process, 4 for the
        // counter, ".tmp".
        std::snprintf(name, sizeof name, ".~ql%08x%04x.tmp", pid, ++counter);
        return std::string(name);
    };
    constexpr int TwoDays = 2 * 24 * 3600;
    const auto ended = static_cast<unsigned>(child);
    // The parent process is alive for as long as the test runs.
    const auto live = static_cast<unsigned>(::getppid());
    // A name is removed when it is this machine's and its process has ended, or when it is older
    // than a day. Another machine's name goes only with age. An office lock file follows the name
    // it locks, and the older form goes only with age. A name with non-hex digits, or one not in
    // this pattern, is never removed.
    const struct {
        const char* what;
        std::string name;
        int age; // seconds
        bool removed;
    } cases[] = {
        {"this machine's, its process ended", named(true, ended), 0, true},
        {"this machine's, its process alive", named(true, live), 0, false},
        {"this machine's, its process alive, older than a day", named(true, live), TwoDays, true},
        {"another machine's (a share, a container)", named(false, ended), 0, false},
        {"another machine's, older than a day", named(false, ended), TwoDays, true},
        {"the office lock file of a stale one", ".~lock." + named(true, ended) + "#", 0, true},
        {"the office lock file of another machine's", ".~lock." + named(false, ended) + "#", 0,
         false},
        {"the older form without a machine, its process ended", older(ended), 0, false},
        {"the older form, older than a day", older(live), TwoDays, true},
        {"not ours: not hex", ".~qlzzzzzzzzzzzzzzzzzzzz.tmp", TwoDays, false},
        {"not ours: another program's", ".a.dot.tmp", TwoDays, false},
    };
    QStringList expected{"a.dot"};
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromStdString(c.name));
        writeFile(path, c.what);
        // Sets both access and modification time back by the case's age.
        const struct timeval times[2] = {{std::time(nullptr) - c.age, 0},
                                         {std::time(nullptr) - c.age, 0}};
        ASSERT_EQ(::utimes(encoded(path).constData(), times), 0);
        if (!c.removed)
            expected << QString::fromStdString(c.name);
    }

    // Writing another file into the folder is what clears out the stale leftovers.
    EXPECT_EQ(replaceFor(dir.filePath("a.dot"), "template", {}), "");
    expected.sort();
    EXPECT_EQ(namesIn(dir.path()), expected);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QString::fromStdString(c.name))), !c.removed);
    }
    EXPECT_TRUE(flushNewFiles().ok());
}

TEST(WholeFileCommit, AFileAnotherProgramWroteTakesThePlaceUnderTheSameRules)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("docs");
    const QString document = writeFile(folder + "/a.doc", "document");
    const QString work = dir.filePath("work");
    QDir().mkpath(work);
    // Commits with the document set, so the same refusals apply as for replaceFileContents.
    const auto commit = [&](const QString& written, const QString& target) {
        WriteOptions options;
        options.document = encoded(document).toStdString();
        return commitWrittenFile(encoded(written).toStdString(), encoded(target).toStdString(),
                                 options)
            .problem;
    };
    // New and replaced, from the target's folder and from a work folder.
    writeFile(work + "/out.dot", "from the work folder");
    // The file is taken both from a separate work folder and from a file written beside the
    // target.
    EXPECT_EQ(commit(work + "/out.dot", folder + "/a.dot"), "");
    EXPECT_EQ(readAll(folder + "/a.dot"), "from the work folder");
    writeFile(folder + "/written.tmp", "written beside it");
    EXPECT_EQ(commit(folder + "/written.tmp", folder + "/a.dot"), "");
    EXPECT_EQ(readAll(folder + "/a.dot"), "written beside it");
    // Refused: a link, the document itself, a read-only template.
    writeFile(dir.filePath("victim.txt"), "outside");
    ASSERT_TRUE(QFile::link("../victim.txt", folder + "/link.dot"));
    writeFile(work + "/out.dot", "x");
    EXPECT_NE(commit(work + "/out.dot", folder + "/link.dot").find("symbolic link"),
              std::string::npos);
    writeFile(work + "/out.dot", "x");
    EXPECT_NE(commit(work + "/out.dot", document).find("the document itself"), std::string::npos);
    ::chmod(encoded(folder + "/a.dot").constData(), 0444);
    writeFile(work + "/out.dot", "x");
    // The target was made read-only by the chmod to 0444 just above.
    EXPECT_NE(commit(work + "/out.dot", folder + "/a.dot").find("read-only"), std::string::npos);
    EXPECT_EQ(readAll(dir.filePath("victim.txt")), "outside");
    EXPECT_EQ(readAll(document), "document");
    // None of the three refusals touched the file outside, the document or the existing template.
    EXPECT_EQ(readAll(folder + "/a.dot"), "written beside it");
    // The written file is gone whatever became of it.
    EXPECT_EQ(namesIn(work), QStringList());
    // link.dot stays, still a link; the refused commits removed their written file without placing
    // it.
    QStringList expected{"a.doc", "a.dot", "link.dot"};
    EXPECT_EQ(namesIn(folder), expected);

    // From another file system the content is copied in, under the same rules.
    struct stat here {};
    struct stat there {};
    // /dev/shm normally lies on a separate file system; when it is missing or on the same device,
    // the copy cases are skipped.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/quillore-XXXXXX"));
    if (!elsewhere.isValid() || ::stat(encoded(folder).constData(), &here) != 0 ||
        ::stat(encoded(elsewhere.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system to write from";
    writeFile(elsewhere.filePath("out.dot"), "from another disk");
    // Across file systems the content is copied in rather than renamed, and the result reads the
    // same.
    EXPECT_EQ(commit(elsewhere.filePath("out.dot"), folder + "/b.dot"), "");
    EXPECT_EQ(readAll(folder + "/b.dot"), "from another disk");
    writeFile(elsewhere.filePath("out.dot"), "x");
    EXPECT_NE(commit(elsewhere.filePath("out.dot"), folder + "/link.dot").find("symbolic link"),
              std::string::npos);
    // The source file is removed after the copy too, and after the refused commit as well.
    EXPECT_EQ(namesIn(elsewhere.path()), QStringList());
    expected << "b.dot";
    expected.sort();
    EXPECT_EQ(namesIn(folder), expected);
}

TEST(WholeFileNames, APathTooLongToOpenIsSaidSo)
{
    QString path = QStringLiteral("/tmp");
    // Components are added until the path passes 4540 characters, well beyond Linux's 4096-byte
    // PATH_MAX, so opening fails because of the length.
    while (path.size() < 4540)
        path += QStringLiteral("/folder-of-a-deep-tree");
    path += QStringLiteral("/a.doc");
    QByteArray bytes;
    std::string error;
    // The folders do not exist either, but the outcome must be CannotOpen and the error must
    // mention that the path is too long.
    EXPECT_EQ(readWholeFile(encoded(path).toStdString(), 100, bytes, error),
              ReadOutcome::CannotOpen);
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
}
#endif
