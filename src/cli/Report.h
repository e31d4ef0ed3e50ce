#pragma once

#include <cstdio>
#include <mutex>

#include <QList>
#include <QString>
#include <QStringList>

namespace quillore::cli {

enum class Status { Converted, Skipped, Failed, DryRun };

// The cause of a failed conversion, as the window's first error report would have shown it.
struct ReportLine {
    QString location;
    int step = 0;
    QString description;
};

struct DocumentResult {
    QString path;
    QString templatePath;
    Status status = Status::Converted;
    QString engine; // "native" or "office"
    qint64 milliseconds = 0;
    // The cause only: what followed from it (an office program that was never started has no
    // document to save) is left out.
    QList<ReportLine> failures;
    QString error;  // a stable code for the failure's kind ("damaged", "collision", …)
    QString format; // what the document's content is, as far as it was told
    QString skipReason;
    QStringList notes; // about a converted document: what its template could not carry over
    bool officeUnavailable = false; // it needed the office program and none could be started
};

QString statusName(Status status);

// One JSON object per document, one per line, each written (and flushed) as the document
// finishes. Safe to call from several threads.
class ReportWriter {
public:
    ReportWriter() = default;
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // A file, replaced, or "-" for standard output. Returns the error, or an empty text.
    QString open(const QString& target);
    void write(const DocumentResult& result);
    // Writes what is still buffered and closes the report. Returns why the report is not
    // whole (the first failure of any write), or an empty text.
    QString finish();

    // The object for one document, without the line's end.
    static QByteArray line(const DocumentResult& result);

private:
    void noteFailure(); // with m_mutex held

    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    bool m_owned = false;
    QString m_target;
    QString m_failure;
};

} // namespace quillore::cli
