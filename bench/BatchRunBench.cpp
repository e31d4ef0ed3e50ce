// A batch run of native conversions through the real window against the same conversions
// made by the bare engine, so that what the window adds per document shows:
//   quillore_batch_bench FOLDER_OF_DOCS COUNT   (runs offscreen unless told otherwise)
// The .doc files of the folder are copied round-robin until COUNT documents are in a work
// folder; every template is removed between the runs so that both write new files.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>

#include "conversion/Converter.h"
#include "conversion/Engines.h"
#include "conversion/native/NativeEngine.h"
#include "core/Prompts.h"
#include "gui/Form1.h"
#include "gui/ListView1.h"
#include "platform/ProcessSetup.h"
#include "platform/WholeFile.h"

namespace {

// Answers every message box with OK and counts what was shown.
class QuietPrompts : public quillore::Prompts {
public:
    int shown = 0;
    QString last;
    quillore::MessageBoxAnswer messageBox(const QString& text, quillore::MessageBoxStyle,
                                          const QString&) override
    {
        ++shown;
        last = text;
        return quillore::MessageBoxAnswer::Ok;
    }
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
    QString openFileDialog(const quillore::FileDialogRequest&) override { return {}; }
    QString browseForFolder(const QString&, const QString&) override { return {}; }
    void openUrl(const QString&) override {}
    void openFolder(const QString&) override {}
};

// Elapsed and processor seconds of a run: on a machine shared with other work the elapsed
// time of a run that flushes to the disk varies far more than what the run itself computes.
struct Times {
    double elapsed = 0;
    double processor = 0;
};

struct Start {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t processor = std::clock();
    Times since() const
    {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
                static_cast<double>(std::clock() - processor) / CLOCKS_PER_SEC};
    }
};

int templates(const QString& folder)
{
    return static_cast<int>(QDir(folder).entryList({QStringLiteral("*.dot")}, QDir::Files).size());
}

void removeTemplates(const QString& folder)
{
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.dot")}, QDir::Files))
        QFile::remove(folder + '/' + name);
}

} // namespace

int main(int argc, char** argv)
{
    quillore::prepareProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 2 ? std::atoi(argv[2]) : 0;
    const QStringList sources =
        argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).entryList({QStringLiteral("*.doc")})
                 : QStringList();
    if (count < 1 || sources.isEmpty()) {
        std::fprintf(stderr, "usage: %s FOLDER_OF_DOCS COUNT\n", argv[0]);
        return 2;
    }
    QTemporaryDir work;
    QStringList documents;
    for (int i = 0; i < count; ++i) {
        const QString from = QString::fromLocal8Bit(argv[1]) + '/' + sources[i % sources.size()];
        const QString to = work.path() + QStringLiteral("/doc%1.doc").arg(i, 5, 10, QChar('0'));
        if (!QFile::copy(from, to)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
            return 1;
        }
        documents << to;
    }
    QuietPrompts prompts;
    quillore::setPrompts(&prompts);

    // The bare engine (the native one, the office program behind it): what DoItByFile asks of
    // it for each document, and the flush at the end.
    quillore::NativeEngine engine(quillore::officeEngine());
    auto bare = [&] {
        const Start start;
        for (const QString& document : documents) {
            auto application = engine.create();
            auto opened = application->open(document.toStdString());
            QString target = document;
            target.chop(4);
            opened->saveAs((target + QStringLiteral(".dot")).toStdString(),
                           quillore::TemplateFormat::Dot);
            application->quit();
        }
        // As the batch run does before "Done.": the new templates reach the disk.
        (void)quillore::flushNewTemplates();
        return start.since();
    };

    quillore::Form1 form;
    form.setEndProcess([](int) {});
    form.show();
    for (const QString& document : documents)
        form.jobList().AddFileToList(QDir::toNativeSeparators(document));
    QCoreApplication::processEvents();
    auto window = [&] {
        const Start start;
        form.PushButton2_Click();
        return start.since();
    };

    // Alternate the two, after one untimed round of each, and keep the best of three.
    Times bareBest, windowBest;
    for (int round = 0; round < 4; ++round) {
        removeTemplates(work.path());
        const Times b = bare();
        const int bareWrote = templates(work.path());
        removeTemplates(work.path());
        const int before = prompts.shown;
        const Times w = window();
        if (bareWrote != count || templates(work.path()) != count || prompts.shown != before + 1) {
            std::fprintf(stderr,
                         "not every template was written (%d by the engine, %d by the "
                         "window, %d messages)\n",
                         bareWrote, templates(work.path()), prompts.shown - before);
            std::fprintf(stderr, "%s\n", qPrintable(prompts.last));
            return 1;
        }
        if (round == 0)
            continue;
        auto keepBest = [round](Times& best, const Times& now) {
            if (round == 1 || now.elapsed < best.elapsed)
                best.elapsed = now.elapsed;
            if (round == 1 || now.processor < best.processor)
                best.processor = now.processor;
        };
        keepBest(bareBest, b);
        keepBest(windowBest, w);
    }
    std::printf("  %-46s %10.3f s (processor %.3f s)\n",
                "bare engine (create, open, saveAs, quit; flush)", bareBest.elapsed,
                bareBest.processor);
    std::printf("  %-46s %10.3f s (processor %.3f s)\n", "the window's batch run",
                windowBest.elapsed, windowBest.processor);
    std::printf("  Ratios:\n");
    std::printf("    batch run / bare engine:               %.2f x   (target <= 1.5)\n",
                windowBest.elapsed / bareBest.elapsed);
    std::printf("    the same in processor time:            %.2f x\n",
                windowBest.processor / bareBest.processor);
    quillore::setPrompts(nullptr);
    return 0;
}
