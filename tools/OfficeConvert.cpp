// Converts documents the way the window does (one after the other through the converter, the
// native engine first and the office program behind it, the run planned before it writes),
// for the benchmarks and the tests that end this program in the middle of a run:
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

#include "conversion/Converter.h"
#include "conversion/RunPlan.h"
#include "conversion/office/LibreOfficeEngine.h"
#include "core/ErrorReport.h"
#include "platform/ProcessSetup.h"

namespace {

using namespace quillore;

class PrintedReports : public ErrorReportSink {
public:
    int reports = 0;
    void errorReport(const QString& location, int line, const QString& description) override
    {
        ++reports;
        std::fprintf(stderr, "%s\n",
                     errorReportText(location, line, description).toLocal8Bit().constData());
    }
};

} // namespace

int main(int argc, char** argv)
{
    quillore::prepareProcess();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool dot = true;
    bool perDocument = false;
    long long limit = 0;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--dotx"))
            dot = false;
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

    Converter::Setup setup;
    setup.timeLimit = std::chrono::milliseconds(limit);
    std::unique_ptr<LibreOfficeEngine> perDocumentOffice;
    std::unique_ptr<Converter> converter;
    if (perDocument) {
        perDocumentOffice = std::make_unique<LibreOfficeEngine>();
        converter = std::make_unique<Converter>(*perDocumentOffice, setup);
    } else {
        converter = std::make_unique<Converter>(setup);
    }
    PrintedReports reports;
    ScopedErrorReportSink scoped(reports);

    RunPlan plan(files);
    for (const QString& file : files) {
        ConversionRequest request = ConversionRequest::beside(file, dot);
        plan.plan(request);
        const ConversionOutcome outcome = converter->convert(request);
        std::printf("converted %s\n", outcome.templatePath.toLocal8Bit().constData());
        std::fflush(stdout);
    }
    const QString unflushed = flushNewTemplates();
    if (!unflushed.isEmpty()) {
        std::fprintf(stderr, "%s\n", unflushed.toLocal8Bit().constData());
        ++reports.reports;
    }
    return reports.reports == 0 ? 0 : 1;
}
