/*
 * Tests the native engine, which wraps an office engine and either converts a Word file into a
 * template itself or hands the file to the wrapped engine. It covers several behaviours: which
 * files take each route, what happens when a document is its own target through one path or a
 * link, how converter reports keep their lines, and that encrypted binary files still take the
 * template flag. It also checks that a killed conversion leaves either the old target or the whole
 * template, that damaged files are refused before the office program sees them, and how names that
 * are not UTF-8 are reported and converted. Most tests wrap a ScriptedEngine, whose recorded call
 * list shows which calls reached the office program. Input files are built in memory by the test
 * support and written into a temporary directory.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include "TestSeams.h"
#include "conversion/DoItByFile.h"
#include "conversion/Engines.h"
#include "conversion/native/NativeEngine.h"
#include "conversion/native/OoxmlPackage.h"
#include "core/ErrorTrap.h"
#include "platform/RawNames.h"
#include "platform/WholeFile.h"
#include "support/NativeTestFiles.h"
#include "support/ScriptedEngine.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using namespace quillore::test;

namespace {

// The positions where two files differ.
QList<qsizetype> differences(const QByteArray& a, const QByteArray& b)
{
    // Only the common length is compared, so callers must check the sizes themselves.
    QList<qsizetype> out;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            out << i;
    return out;
}

// A .doc that became a .dot: the same bytes but the top-level FIB's fDot.
void expectOnlyFDotSet(const QByteArray& source, const QByteArray& output)
{
    // The size is checked first because differences() compares only the common length, so an
    // output that is longer but otherwise equal would pass without this check.
    ASSERT_EQ(output.size(), source.size());
    const NativeInspection info = inspectDocument(span(source));
    ASSERT_EQ(info.kind, NativeInspection::Kind::WordBinary);
    // Exactly one byte may differ: the one at the flagOffset that inspectDocument reports for the
    // source. The next check requires that the low bit is the only bit added to it.
    EXPECT_EQ(differences(source, output), QList<qsizetype>{qsizetype(info.flagOffset)});
    EXPECT_EQ(quint8(output[qsizetype(info.flagOffset)]),
              quint8(source[qsizetype(info.flagOffset)] | 0x01));
    EXPECT_TRUE(inspectDocument(span(output)).isTemplate);
}

// Drives one engine through create, open, saveAs and quit in that order. An exception from any
// step reaches the caller, and the remaining steps, quit included, are then skipped.
void convert(OfficeEngine& engine, const QString& source, const QString& target,
             TemplateFormat format)
{
    auto app = engine.create();
    auto doc = app->open(source.toStdString());
    doc->saveAs(target.toStdString(), format);
    app->quit();
}

// Installs an engine as the process-wide office engine for the lifetime of the object and puts
// back the previous one on destruction. This lets DoItByFile in the report test run through a
// native engine that wraps a scripted one.
class UseEngine {
public:
    explicit UseEngine(OfficeEngine& engine) : m_previous(&officeEngine())
    {
        setOfficeEngine(&engine);
    }
    ~UseEngine() { setOfficeEngine(m_previous); }

private:
    OfficeEngine* m_previous;
};

} // namespace

TEST(NativeEngine, ConvertsWordFilesItselfAndHandsTheRestToTheOfficeProgram)
{
    QTemporaryDir dir;
    // The same made.zip path is reused for every package because only the bytes that buildZip
    // returns are used.
    const QByteArray doc = wordDocument(0x0004, 9000).bytes;
    const QByteArray docx = buildZip(dir.filePath("made.zip"), wordPackage(ooxml::DocumentType));
    const QByteArray docm =
        buildZip(dir.filePath("made.zip"),
                 wordPackage("application/vnd.ms-word.document.macroEnabled.main+xml"));
    const QByteArray word95 =
        buildCfb({{{"WordDocument"}, wordStream(0xA5DC, 104, 0, 1500)}}).bytes;
    const QByteArray glossary = buildCfb({{{"WordDocument"}, word97(0x0002)}}).bytes;
    // On the Native route the engine writes the template and the office program sees only create
    // and quit. On FallbackAtOpen the file is handed over when it is opened. On FallbackAtSave the
    // native engine accepts the open but passes the file on at saveAs, because the format asked
    // for is not the file's own, as with a .doc saved as .dotx.
    enum Route { Native, FallbackAtOpen, FallbackAtSave };
    struct Case {
        const char* file;
        QByteArray bytes;
        TemplateFormat format;
        Route route;
    };
    const Case cases[] = {
        {"a.doc", doc, TemplateFormat::Dot, Native},
        {"a.doc", doc, TemplateFormat::Dotx, FallbackAtSave},
        // Named by its content, not its name: a binary Word file called .docm.
        {"mislabelled.docm", doc, TemplateFormat::Dot, Native},
        {"b.docx", docx, TemplateFormat::Dotx, Native},
        {"b.docx", docx, TemplateFormat::Dot, FallbackAtSave},
        {"c.docm", docm, TemplateFormat::Dotx, FallbackAtOpen},
        {"old.doc", word95, TemplateFormat::Dot, FallbackAtOpen},
        {"glossary.doc", glossary, TemplateFormat::Dot, FallbackAtOpen},
        {"d.rtf", "{\\rtf1\\ansi Hello}", TemplateFormat::Dot, FallbackAtOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " to format " << int(c.format));
        // A fresh scripted engine for each case keeps every call list separate.
        ScriptedEngine office;
        NativeEngine engine(office);
        const QString source = writeFile(dir.filePath(c.file), c.bytes);
        const QString target =
            dir.filePath(c.format == TemplateFormat::Dot ? "out.dot" : "out.dotx");
        // Earlier cases write the same output names, so the target is removed first; otherwise the
        // absence check on the fallback routes would see a stale file.
        QFile::remove(target);

        auto app = engine.create();
        // create goes through to the office program at once, before any file is known.
        EXPECT_EQ(office.calls, std::vector<std::string>{"create"});
        auto document = app->open(source.toStdString());
        // Whether the office program was asked to open the file during open itself is what tells
        // FallbackAtOpen apart from FallbackAtSave.
        const bool openedThere = office.callList().contains("open " + source);
        EXPECT_EQ(openedThere, c.route == FallbackAtOpen);
        document->saveAs(target.toStdString(), c.format);
        app->quit();

        if (c.route == Native) {
            EXPECT_EQ(office.callList(), QStringList({"create", "quit"}));
            if (c.format == TemplateFormat::Dot) {
                expectOnlyFDotSet(c.bytes, readAll(target));
            } else {
                const QByteArray out = readAll(target);
                EXPECT_EQ(ooxml::OoxmlPackage(span(out)).mainKind(),
                          ooxml::OoxmlPackage::MainKind::Template);
            }
        } else {
            EXPECT_TRUE(office.callList().contains("open " + source));
            // The scripted engine records saveAs as the target path followed by the integer value
            // of the format.
            EXPECT_TRUE(
                office.callList().contains(QString("saveAs %1 %2").arg(target).arg(int(c.format))))
                << office.callList().join(", ").toStdString();
            EXPECT_FALSE(QFile::exists(target)); // the double writes nothing
        }
        EXPECT_EQ(readAll(source), c.bytes); // the source is only read
    }
}

TEST(NativeEngine, TheDocumentAsItsOwnTargetIsKeptMadeATemplateNativelyOrRefused)
{
    QTemporaryDir dir;
    const QByteArray dot = wordDocument(0x0001).bytes;
    const QByteArray doc = wordDocument(0x0000).bytes;
    const QByteArray dotx = buildZip(dir.filePath("made.zip"), wordPackage(ooxml::TemplateType));
    const QByteArray docx = buildZip(dir.filePath("made.zip"), wordPackage(ooxml::DocumentType));
    const QByteArray docm =
        buildZip(dir.filePath("made.zip"),
                 wordPackage("application/vnd.ms-word.document.macroEnabled.main+xml"));
    const QByteArray word6 = buildCfb({{{"WordDocument"}, wordStream(0xA5DC, 104, 0, 1500)}}).bytes;
    enum Kind { SamePath, SymbolicLink, HardLink };
    enum Outcome {
        Kept,    // already a template of the kind: nothing to do, nothing reported
        Made,    // only the template mark changes: written in its place, the rest kept
        Refused, // the office program would re-save it: the original bytes must survive
    };
    struct Case {
        const char* document; // the file converted
        const char* target;   // its template's name beside it
        Kind kind;
        QByteArray bytes;
        TemplateFormat format;
        Outcome outcome;
        const char* says = "";
    };
    const Case cases[] = {
        {"t.dot", "t.dot", SamePath, dot, TemplateFormat::Dot, Kept},
        {"t.dotx", "t.dotx", SamePath, dotx, TemplateFormat::Dotx, Kept},
        {"h.doc", "h.dot", HardLink, dot, TemplateFormat::Dot, Kept},
        {"n.dot", "n.dot", SamePath, doc, TemplateFormat::Dot, Made},
        {"n.dotx", "n.dotx", SamePath, docx, TemplateFormat::Dotx, Made},
        // The other name of the file becomes the template; the document keeps its bytes.
        {"hd.doc", "hd.dot", HardLink, doc, TemplateFormat::Dot, Made},
        {"w6.dot", "w6.dot", SamePath, word6, TemplateFormat::Dot, Refused, "the document itself"},
        {"r.dot", "r.dot", SamePath, "{\\rtf1\\ansi Hello}", TemplateFormat::Dot, Refused,
         "the document itself"},
        {"m.dotx", "m.dotx", SamePath, docm, TemplateFormat::Dotx, Refused, "the document itself"},
        {"x.dot", "x.dot", SamePath, dotx, TemplateFormat::Dot, Refused, "the document itself"},
        {"l.doc", "l.dot", SymbolicLink, doc, TemplateFormat::Dot, Refused, "symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        if (c.kind == SymbolicLink && !symbolicLinksHere())
            continue;
        ScriptedEngine office;
        NativeEngine engine(office);
        const QString path = writeFile(dir.filePath(c.document), c.bytes);
        const QString target = dir.filePath(c.target);
        // For a hard link the target becomes a second name of the same file, after a check that
        // the document has no other name yet. For a symbolic link, the target is a link to the
        // document by its relative name.
        if (c.kind == HardLink) {
            ASSERT_EQ(std::filesystem::hard_link_count(path.toStdString()), 1u);
            std::filesystem::create_hard_link(path.toStdString(), target.toStdString());
        } else if (c.kind == SymbolicLink) {
            ASSERT_TRUE(QFile::link(c.document, target));
        }
        // An old modification time shows whether the document was touched at all, not only whether
        // its bytes still match.
        const QDateTime old = QDateTime::fromString("2001-02-03T04:05:06", Qt::ISODate);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        std::string problem;
        try {
            convert(engine, path, target, c.format);
        } catch (const OfficeError& e) {
            problem = e.what();
        }
        // saveAs never reaches the office program in any of these cases: every outcome here is
        // settled by the native engine.
        EXPECT_FALSE(office.callList().join(" ").contains("saveAs"));
        // A target that was a symbolic link must still be one, and a plain path must not have
        // become a link.
        EXPECT_EQ(QFileInfo(target).isSymLink(), c.kind == SymbolicLink);
        if (c.outcome == Refused) {
            EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        } else {
            EXPECT_EQ(problem, "");
        }
        // A Made document under the same path is rewritten on purpose, so the unchanged-file check
        // applies to every other case. With a hard link the document must keep both its bytes and
        // its time while the other name holds the template.
        if (c.outcome != Made || c.kind == HardLink) {
            // The document as it was, to the byte and the minute.
            EXPECT_EQ(QFileInfo(path).lastModified(), old);
            EXPECT_EQ(readAll(path), c.bytes);
        }
        // A binary template may differ from its document only by the flag bit. A package must read
        // as a template, and every one of its entries must pass verification.
        if (c.outcome == Made && c.format == TemplateFormat::Dot) {
            expectOnlyFDotSet(c.bytes, readAll(target));
        } else if (c.outcome == Made) {
            const QByteArray made = readAll(target);
            const ooxml::OoxmlPackage package(span(made));
            EXPECT_EQ(package.mainKind(), ooxml::OoxmlPackage::MainKind::Template);
            EXPECT_NO_THROW(package.verifyEntries());
        }
    }
    // Nothing but the documents and their links: no temporary files left behind.
    // (Without symbolic links here, that case's document and link are not made.)
    const std::size_t documentsAndSymbolicLinks =
        symbolicLinksHere() ? std::size(cases) + 1 : std::size(cases) - 1;
    // The extra 3 are the two hard-link names and made.zip, which buildZip leaves in the
    // directory. With symbolic links the count is 11 documents, 1 link and 3, giving 15 entries;
    // without them the link case is skipped, giving 10 and 3, that is 13.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
              documentsAndSymbolicLinks + 3);
}

TEST(NativeEngine, ConverterReportsKeepTheirLines)
{
    QTemporaryDir dir;
    // Each expected report line is this location string followed by the line number that the error
    // trap records.
    const QString loc = QString::fromLatin1(location::DoItByFile);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool targetIsAFolder;
        QStringList lines;
        const char* description;
    };
    // A good document whose directory sector has its FAT entry pointed back at itself, so
    // following the sector chain never ends.
    Cfb loops = wordDocument();
    putU32(loops.bytes, loops.fatEntryOffset(loops.dirSector), loops.dirSector);
    const Case cases[] = {
        {"fine.doc", wordDocument().bytes, false, {}, ""},
        {"damaged.doc", loops.bytes, false, {loc + "at line 102", loc + "at line 116"}, "loops"},
        {"empty.doc", QByteArray(), false, {loc + "at line 102", loc + "at line 116"}, "empty"},
        {"blocked.doc", wordDocument().bytes, true, {loc + "at line 116"}, "Cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompts prompts;
        ScriptedEngine office;
        NativeEngine engine(office);
        UseEngine use(engine);
        FakeWindow window;
        QString path = writeFile(dir.filePath(c.name), c.bytes);
        // DoItByFile is expected to hand the path back changed to the .dot target, with the
        // four-character .doc suffix swapped.
        const QString target = path.left(path.size() - 4) + ".dot";
        // A folder sitting where the template should go makes the write fail after a good read.
        if (c.targetIsAFolder)
            QDir().mkpath(target);
        DoItByFile(path, window);
        EXPECT_EQ(path, target);
        EXPECT_EQ(prompts.reportLines(), c.lines);
        if (!c.lines.isEmpty()) {
            EXPECT_TRUE(prompts.errorReports().first().contains(c.description))
                << prompts.errorReports().first().toStdString();
        }
        // A template file exists only when no report was made. The document stays byte-for-byte as
        // written, and the office program is quit even after a failure.
        EXPECT_EQ(QFileInfo(target).isFile(), c.lines.isEmpty());
        EXPECT_EQ(readAll(dir.filePath(c.name)), c.bytes);
        EXPECT_TRUE(office.callList().contains("quit"));
    }
}

TEST(NativeEngine, EncryptedWordFilesTakeTheFlagNatively)
{
    // RC4 and CryptoAPI encryption (and XOR obfuscation) leave the FIB base in the clear:
    // flipping fDot touches no encrypted byte and no checksum, and the office program could
    // not open these files without their passwords anyway.
    const QString corpus = corpusFolder();
    int seen = 0;
    for (const char* name :
         {"poi_password_password_cryptoapi.doc", "poi_password_tika_binaryrc4.doc"}) {
        // Both files are optional corpus members. A missing one reads as empty and is skipped, and
        // the test is skipped only when neither was found.
        const QByteArray source = readAll(corpus + "/" + name);
        if (source.isEmpty())
            continue;
        ++seen;
        SCOPED_TRACE(name);
        const NativeInspection info = inspectDocument(span(source));
        ASSERT_EQ(info.kind, NativeInspection::Kind::WordBinary);
        // The byte after the flag byte holds fEncrypted in its low bit; checking it confirms that
        // the sample really is encrypted.
        EXPECT_TRUE(quint8(source[qsizetype(info.flagOffset) + 1]) & 0x01); // fEncrypted
        QTemporaryDir dir;
        ScriptedEngine office;
        NativeEngine engine(office);
        convert(engine, corpus + "/" + name, dir.filePath("e.dot"), TemplateFormat::Dot);
        expectOnlyFDotSet(source, readAll(dir.filePath("e.dot")));
        // There is no open and no saveAs. The third call is recorded when the application object
        // made inside convert goes away.
        EXPECT_EQ(office.callList(), QStringList({"create", "quit", "release application"}));
    }
    if (seen == 0)
        GTEST_SKIP() << "no corpus at " << corpus.toStdString();
}

TEST(NativeEngine, AConversionKilledHalfWayLeavesTheOldFileOrTheWholeTemplate)
{
    QTemporaryDir dir;
    // 48 MiB: long enough to write that kills land in the middle of it.
    const QByteArray source = buildCfb({{{"WordDocument"}, word97(0, 48 * 1024 * 1024)}}, 4).bytes;
    const QString sourcePath = writeFile(dir.filePath("big.doc"), source);
    QByteArray expected = source;
    const qsizetype flag = qsizetype(inspectDocument(span(source)).flagOffset);
    // The expected template is the source with the flag bit set, and it is compared by hash.
    expected[flag] = char(expected[flag] | 1);
    const QByteArray old("the previous template");
    const QString target = writeFile(dir.filePath("big.dot"), old);
    const QByteArray expectedHash = QCryptographicHash::hash(expected, QCryptographicHash::Sha256);

    int sawOld = 0, sawNew = 0, kills = 0;
    const int firstDelays[] = {15, 40, 70, 110, 160, 230, 320, 450};
    // A slow disk or a busy machine may not finish the first template within the last of these:
    // the kills then go on, twice as late each time, until one comes after it.
    for (int delay = 0; kills < 8 || (sawNew == 0 && delay < 10000); ++kills) {
        delay = kills < 8 ? firstDelays[kills] : delay * 2;
        QProcess child;
        // The helper program is asked to repeat the conversion 1000 times so that it is still busy
        // when the kill arrives.
        child.start(QStringLiteral(QUILLORE_NATIVE_CONVERT),
                    {"dot", "--repeat", "1000", sourcePath, target});
        ASSERT_TRUE(child.waitForStarted());
        QThread::msleep(delay);
        child.kill();
        child.waitForFinished();
        const QByteArray now = readAll(target);
        // Anything other than the old bytes or the complete template means that a partly written
        // target became visible under its name.
        if (now == old)
            ++sawOld;
        else if (QCryptographicHash::hash(now, QCryptographicHash::Sha256) == expectedHash)
            ++sawNew;
        else
            ADD_FAILURE() << "after " << delay << " ms the target holds " << now.size()
                          << " bytes that are neither the old file nor the template";
    }
    // Every kill must have left one of the two accepted states.
    EXPECT_EQ(sawOld + sawNew, kills);
    // The number of kills that still found the old file is stored with the test result.
    RecordProperty("killsBeforeFirstTemplate", sawOld);
    EXPECT_GT(sawNew, 0) << "no kill came late enough for one conversion to finish";
    EXPECT_EQ(readAll(sourcePath), source);
}

TEST(NativeEngine, DamagedDocumentsNeverReachTheOfficeProgram)
{
    QTemporaryDir dir;
    const QByteArray doc = wordDocument(0x0000).bytes;
    QList<ZipEntry> macro = wordPackage("application/vnd.ms-word.document.macroEnabled.main+xml");
    // The main part is stored uncompressed so that its text can be found in the zip bytes and one
    // letter changed, breaking its checksum while the zip structure stays whole.
    macro[2].stored = true;
    QByteArray badMacro = buildZip(dir.filePath("m.zip"), macro);
    badMacro[badMacro.indexOf("Hello templates")] = 'J';
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says; // empty: the office program opens it
    } cases[] = {
        {"cut.doc", doc.left(7), "only 7 bytes"},
        {"one.doc", doc.left(1), "only 1 byte long"},
        // Under a Word name whatever is not plainly damaged is the office program's to
        // recognise: a Word 95 of an Asian edition, WordPerfect, a web page, plain text.
        {"asian95.doc", buildCfb({{{"WordDocument"}, wordStream(0xA699, 104, 0, 1500)}}).bytes, ""},
        {"perfect.doc", QByteArray("\xFFWPC\x10\x00\x00\x00\x01\x0A", 10) + QByteArray(200, 'w'),
         ""},
        {"page.doc", "MIME-Version: 1.0\r\nContent-Type: multipart/related\r\n\r\n<html/>", ""},
        {"note.doc", "A short note.", ""},
        {"cut.rtf", "{\\rt", "only 4 bytes"},
        {"note.odt", "A short note that someone named .odt, which LibreOffice would take as text.",
         "neither a Word, an RTF nor an OpenDocument"},
        {"macro.docm", badMacro, "checksum"},
        {"fine.rtf", "{\\rtf1\\ansi Hello}", ""},
        {"note.txt", "A short note.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEngine office;
        NativeEngine engine(office);
        const QString path = writeFile(dir.filePath(c.name), c.bytes);
        auto app = engine.create();
        std::string problem;
        try {
            app->open(path.toStdString());
        } catch (const OfficeError& e) {
            problem = e.what();
        }
        // Only files without an expected description may reach the office program's open. A
        // refusal must come from the native engine and contain the expected words.
        EXPECT_EQ(office.callList().contains("open " + path), *c.says == '\0');
        if (*c.says) {
            EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        } else {
            EXPECT_EQ(problem, "");
        }
    }
}

TEST(NativeEngine, ANameThatIsNotUtf8IsShownWithItsBytesEscaped)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows names are UTF-16 text: none fails to decode";
#endif
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    // The raw name ends in a lone 0xE9 byte, which is not valid UTF-8.
    const std::string raw = folder.toStdString() + "/caf\xE9.doc";
    const std::string target = folder.toStdString() + "/caf\xE9.dot";
    // QTemporaryDir cannot remove names it cannot decode: they go by their bytes.
    const auto removeRaw = qScopeGuard([&] {
        std::remove(raw.c_str());
        std::remove(target.c_str());
    });
    // Written and read through the raw names themselves: Qt's own names would be mangled.
    {
        FILE* file = std::fopen(raw.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const QByteArray doc = wordDocument(0x0000).bytes;
        std::fwrite(doc.constData(), 1, size_t(doc.size()), file);
        std::fclose(file);
    }
    ScriptedEngine office;
    NativeEngine engine(office);
    // The name as it arrives after a trip through a QString.
    const std::string mangled = QFile::decodeName(QByteArray::fromStdString(raw)).toStdString();
    try {
        engine.create()->open(mangled);
        ADD_FAILURE() << "opened";
    } catch (const OfficeError& e) {
        const std::string text = e.what();
        // Decoding turned the byte into U+FFFD. The message must show that, explain the cause, and
        // not fall back to a plain not-found message.
        EXPECT_NE(text.find("caf\\uFFFD.doc"), std::string::npos) << text;
        EXPECT_NE(text.find("not valid UTF-8"), std::string::npos) << text;
        EXPECT_EQ(text.find("does not exist"), std::string::npos) << text;
    }
    // escapedName writes undecodable bytes as \x escapes and returns empty for a valid UTF-8 name,
    // such as the same name with é properly encoded.
    EXPECT_EQ(escapedName(raw), folder.toStdString() + "/caf\\xE9.doc");
    EXPECT_EQ(escapedName(folder.toStdString() + "/caf\xC3\xA9.doc"), "");
    // Carried as bytes, the same name converts.
    auto app = engine.create();
    app->open(raw)->saveAs(target, TemplateFormat::Dot);
    // A single 64 KiB read is assumed to be enough for this small document, and resize trims the
    // buffer to the bytes actually read.
    QByteArray written(1 << 16, '\0');
    FILE* file = std::fopen(target.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    written.resize(qsizetype(std::fread(written.data(), 1, size_t(written.size()), file)));
    std::fclose(file);
    EXPECT_TRUE(inspectDocument(span(written)).isTemplate);
}
