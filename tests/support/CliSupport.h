#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quillore::test {

// One finished run of quillore-cli.
struct CliResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QString errText() const { return QString::fromLocal8Bit(err); }
    QStringList outLines() const;
};

QString cliProgram();

// Runs quillore-cli to its end (at most two minutes) in the folder given.
CliResult
runQuilloreCli(const QStringList& arguments, const QString& workingFolder = {},
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// The JSON objects of a report, one per line; a line that is not an object fails the test.
QList<QJsonObject> reportObjects(const QByteArray& report);

// Every file below the folder (relative paths, "/" between names), with each file's bytes'
// SHA-256, sorted.
QStringList treeState(const QString& folder);

} // namespace quillore::test
