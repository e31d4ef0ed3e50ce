// Converts documents the way the window does (DoItByFile for each, one after the other, the
// native engine first and LibreOffice behind it), for the benchmarks and the tests that end
// this program in the middle of a run:
//   quillore_office_convert [--dotx] [--per-document] [--time-limit-ms N] FILE...
// Each template is written beside its document. "--per-document" uses the engine that starts
// LibreOffice once per document instead of the workers. Prints "converted PATH" after each
// document and every error report on standard error; the exit code is 0 when nothing was
// reported.

#include <chrono>
#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QStringList>

#include "conversion/Engines.h"
#include "conversion/Word1.h"
#include "conversion/native/NativeEngine.h"
#include "conversion/office/LibreOfficeEngine.h"
#include "core/MainWindowPort.h"
#include "core/Prompts.h"
#include "platform/ProcessSetup.h"

namespace {

using namespace quillore;

class PrintedPrompts : public Prompts {
public:
    int reports = 0;
    MessageBoxAnswer messageBox(const QString& text, MessageBoxStyle, const QString&) override
    {
        ++reports;
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return MessageBoxAnswer::Ok;
    }
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
    QString openFileDialog(const FileDialogRequest&) override { return {}; }
    QString browseForFolder(const QString&, const QString&) override { return {}; }
    void openUrl(const QString&) override {}
    void openFolder(const QString&) override {}
};

class Window : public MainWindowPort {
public:
    bool dot = true;
    MousePointer mousePointer() const override { return MousePointer::Default; }
    void setMousePointer(MousePointer) override {}
    bool option1Value() const override { return dot; }
    void setProgressValue(int) override {}
    void setProgressText(const QString&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    quillore::prepareProcess();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    Window window;
    bool perDocument = false;
    long long limit = 0;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--dotx"))
            window.dot = false;
        else if (args[i] == QStringLiteral("--per-document"))
            perDocument = true;
        else if (args[i] == QStringLiteral("--time-limit-ms") && i + 1 < args.size())
            limit = args[++i].toLongLong();
        else
            files << args[i];
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: quillore_office_convert [--dotx] [--per-document] "
                             "[--time-limit-ms N] FILE...\n");
        return 2;
    }

    std::unique_ptr<OfficeEngine> office;
    if (perDocument) {
        auto engine = std::make_unique<LibreOfficeEngine>();
        if (limit > 0)
            engine->setTimeLimit(std::chrono::milliseconds(limit));
        office = std::move(engine);
    } else {
        office = makeDefaultOffice();
        if (limit > 0)
            office->setDocumentTimeLimit(std::chrono::milliseconds(limit));
    }
    NativeEngine engine(*office);
    setOfficeEngine(&engine);
    PrintedPrompts prompts;
    setPrompts(&prompts);

    for (const QString& file : files) {
        QString path = file;
        DoItByFile(path, window);
        std::printf("converted %s\n", path.toLocal8Bit().constData());
        std::fflush(stdout);
    }
    setOfficeEngine(nullptr);
    setPrompts(nullptr);
    return prompts.reports == 0 ? 0 : 1;
}
