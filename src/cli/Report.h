#pragma once

#include <cstdio>
#include <mutex>

#include <QList>
#include <QString>

namespace quillore::cli {

enum class Status { Converted, Skipped, Failed, DryRun };

// One error report of the conversion, as the window would have shown it.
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
    QList<ReportLine> failures; // in the order they were reported
    QString skipReason;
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

    // The object for one document, without the line's end.
    static QByteArray line(const DocumentResult& result);

private:
    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    bool m_owned = false;
};

} // namespace quillore::cli
