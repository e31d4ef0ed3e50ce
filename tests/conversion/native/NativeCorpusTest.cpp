// Every real-world document of the corpus through both formats, the native engine first and
// the real LibreOffice behind it: each ends as a valid template or as a clear description,
// never a crash, and the document itself is never changed.

#include <gtest/gtest.h>

#include <iostream>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "conversion/native/NativeEngine.h"
#include "conversion/native/OoxmlPackage.h"
#include "conversion/office/LibreOfficeEngine.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using namespace quillore::test;

namespace {

// What the file holds, as a template of the format: empty when it is one.
std::string templateProblem(const QByteArray& bytes, TemplateFormat format)
{
    try {
        const NativeInspection info = inspectDocument(span(bytes));
        if (format == TemplateFormat::Dot)
            return info.kind == NativeInspection::Kind::WordBinary && info.isTemplate
                       ? ""
                       : "not a Word 97-2003 template (" + info.reason + ")";
        const ooxml::OoxmlPackage package(span(bytes));
        return package.mainKind() == ooxml::OoxmlPackage::MainKind::Template
                   ? ""
                   : "main part typed " + package.mainContentType();
    } catch (const std::exception& e) {
        return e.what();
    }
}

void convertCorpus(TemplateFormat format)
{
    const QString corpusPath = quillore::test::corpusFolder();
    if (corpusPath.isEmpty())
        GTEST_SKIP() << "no corpus of real-world documents beside the project";
    const QDir corpus(corpusPath);
    const QStringList files =
        corpus.entryList(QDir::Files, QDir::Name).filter(QRegularExpression("^(?!MANIFEST)"));
    if (files.isEmpty())
        GTEST_SKIP() << "no corpus at " << corpus.path().toStdString();
    const char* suffix = format == TemplateFormat::Dot ? ".dot" : ".dotx";

    LibreOfficeEngine office;
    office.setTimeLimit(std::chrono::seconds(120));
    NativeEngine engine(office);
    QTemporaryDir work;
    int templates = 0, native = 0, failures = 0;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        // A copy, since the templates are written beside the document.
        const QString source = work.filePath(name);
        ASSERT_TRUE(QFile::copy(corpus.filePath(name), source));
        QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray before = readAll(source);
        const QByteArray hash = QCryptographicHash::hash(before, QCryptographicHash::Sha256);
        const QString target = work.filePath(QFileInfo(name).completeBaseName() + suffix);
        const bool onItself = target == source;

        NativeInspection inspection;
        bool nativeKind = false;
        try {
            inspection = inspectDocument(span(before));
            nativeKind = (inspection.kind == NativeInspection::Kind::WordBinary &&
                          format == TemplateFormat::Dot) ||
                         (inspection.kind == NativeInspection::Kind::WordPackage &&
                          format == TemplateFormat::Dotx);
        } catch (const OfficeError&) {
        }

        std::string failure;
        try {
            auto app = engine.create();
            auto document = app->open(source.toStdString());
            document->saveAs(target.toStdString(), format);
            app->quit();
        } catch (const OfficeError& e) {
            failure = e.what();
        }
        if (failure.empty()) {
            ++templates;
            native += nativeKind;
            EXPECT_EQ(templateProblem(readAll(target), format), "");
        } else {
            ++failures;
            EXPECT_GT(failure.size(), 10u) << "an unclear description: " << failure;
            // What the native engine can convert, it converts.
            EXPECT_FALSE(nativeKind) << failure;
            if (!onItself) {
                EXPECT_FALSE(QFile::exists(target)) << "a failed conversion left a file";
            }
        }
        if (!onItself) {
            EXPECT_EQ(QCryptographicHash::hash(readAll(source), QCryptographicHash::Sha256), hash);
        }
        std::cout << "  " << name.toStdString() << " -> " << suffix << ": "
                  << (failure.empty() ? (nativeKind ? "template (native)" : "template (office)")
                                      : failure)
                  << "\n";
        QFile::remove(source);
        if (!onItself)
            QFile::remove(target);
    }
    std::cout << templates << " templates (" << native << " native), " << failures
              << " clear failures of " << files.size() << " documents\n";
    EXPECT_GT(native, 10);
}

} // namespace

TEST(NativeCorpus, EveryDocumentToDot)
{
    convertCorpus(TemplateFormat::Dot);
}

TEST(NativeCorpus, EveryDocumentToDotx)
{
    convertCorpus(TemplateFormat::Dotx);
}
