#include "cli/Report.h"

#include <cerrno>
#include <cstring>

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
    if (m_file && m_owned)
        std::fclose(m_file);
    else if (m_file)
        std::fflush(m_file);
}

QString ReportWriter::open(const QString& target)
{
    if (target == QLatin1String("-")) {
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

QByteArray ReportWriter::line(const DocumentResult& result)
{
    QJsonObject object;
    object.insert(QStringLiteral("path"), result.path);
    object.insert(QStringLiteral("template"), result.templatePath);
    object.insert(QStringLiteral("status"), statusName(result.status));
    if (!result.engine.isEmpty())
        object.insert(QStringLiteral("engine"), result.engine);
    object.insert(QStringLiteral("milliseconds"), result.milliseconds);
    if (!result.skipReason.isEmpty())
        object.insert(QStringLiteral("reason"), result.skipReason);
    if (!result.failures.isEmpty()) {
        // The first report is the cause; later ones usually follow from it.
        object.insert(QStringLiteral("step"), result.failures.first().step);
        object.insert(QStringLiteral("description"), result.failures.first().description);
        QJsonArray all;
        for (const ReportLine& f : result.failures)
            all.append(QJsonObject{{QStringLiteral("location"), f.location.trimmed()},
                                   {QStringLiteral("step"), f.step},
                                   {QStringLiteral("description"), f.description}});
        object.insert(QStringLiteral("failures"), all);
    }
    if (result.officeUnavailable)
        object.insert(QStringLiteral("officeUnavailable"), true);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void ReportWriter::write(const DocumentResult& result)
{
    if (!m_file)
        return;
    const QByteArray bytes = line(result) + '\n';
    std::lock_guard lock(m_mutex);
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), m_file);
    std::fflush(m_file);
}

} // namespace quillore::cli
