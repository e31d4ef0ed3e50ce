/*
 * Writes the report, one compact JSON object per line for each document, to standard output for
 * "-" or to a file that open creates. write may be called from several threads: m_mutex keeps each
 * line whole, and each line is flushed as soon as it is written. The first write error is kept as
 * a message and stops all later writing. finish flushes, closes a file it opened and returns that
 * message; the destructor calls it again.
 */
#include "cli/Report.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillore::cli {

QString statusName(Status status)
{
    switch (status) {
    case Status::Converted:
        return QStringLiteral("converted");
    case Status::Skipped:
        return QStringLiteral("skipped");
    case Status::Failed:
        return QStringLiteral("failed");
    case Status::DryRun:
        return QStringLiteral("dry-run");
    }
    return {};
}

ReportWriter::~ReportWriter()
{
    finish();
}

QString ReportWriter::open(const QString& target)
{
    m_target = target;
    if (target == QLatin1String("-")) {
        // Standard output is not owned, so finish flushes it but never closes it.
        m_file = stdout;
        return {};
    }
    m_file = std::fopen(QFile::encodeName(target).constData(), "wb");
    if (!m_file)
        return QStringLiteral("cannot write the report \"%1\": %2")
            .arg(target, QString::fromLocal8Bit(std::strerror(errno)));
    m_owned = true;
    return {};
}

namespace {

// Paths in the report are absolute, so that a report read elsewhere still names the files.
QString absolute(const QString& path)
{
    // An empty path stays empty, so a document without a template gets "" rather than the current
    // folder.
    return path.isEmpty() ? path
                          : QDir::toNativeSeparators(QDir::cleanPath(QDir(path).absolutePath()));
}

} // namespace

// Optional keys are left out when empty. error, step and description come only with failures, and
// then only from the first report.
QByteArray ReportWriter::line(const DocumentResult& result)
{
    QJsonObject object;
    object.insert(QStringLiteral("path"), absolute(result.path));
    object.insert(QStringLiteral("template"), absolute(result.templatePath));
    object.insert(QStringLiteral("status"), statusName(result.status));
    if (!result.engine.isEmpty())
        object.insert(QStringLiteral("engine"), result.engine);
    if (!result.format.isEmpty())
        object.insert(QStringLiteral("format"), result.format);
    object.insert(QStringLiteral("milliseconds"), result.milliseconds);
    if (!result.skipReason.isEmpty())
        object.insert(QStringLiteral("reason"), result.skipReason);
    if (!result.failures.isEmpty()) {
        object.insert(QStringLiteral("error"), result.error);
        object.insert(QStringLiteral("step"), result.failures.first().step);
        object.insert(QStringLiteral("description"), result.failures.first().description);
    }
    if (!result.notes.isEmpty())
        object.insert(QStringLiteral("notes"), QJsonArray::fromStringList(result.notes));
    if (result.officeUnavailable)
        object.insert(QStringLiteral("officeUnavailable"), true);
    // Compact output holds no newline, so each object takes exactly one line of the report.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void ReportWriter::noteFailure()
{
    if (m_failure.isEmpty())
        m_failure = QStringLiteral("cannot write the report \"%1\": %2")
                        .arg(m_target, QString::fromLocal8Bit(std::strerror(errno)));
}

void ReportWriter::write(const DocumentResult& result)
{
    // Serialized before the lock, so threads build their lines side by side and only the write is
    // in turn.
    const QByteArray bytes = line(result) + '\n';
    std::lock_guard lock(m_mutex);
    // After the first failure the report is known to be incomplete: nothing more is tried.
    if (!m_file || !m_failure.isEmpty())
        return;
    // errno is cleared so the kept message names an error from this call.
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), m_file) !=
            static_cast<std::size_t>(bytes.size()) ||
        std::fflush(m_file) != 0)
        noteFailure();
}

QString ReportWriter::finish()
{
    std::lock_guard lock(m_mutex);
    if (m_file) {
        errno = 0;
        if (std::fflush(m_file) != 0)
            noteFailure();
        if (m_owned && std::fclose(m_file) != 0)
            noteFailure();
        // With m_file cleared, a second finish, as from the destructor, writes nothing and returns
        // the same message.
        m_file = nullptr;
    }
    return m_failure;
}

} // namespace quillore::cli
