/*
 * Test helpers that launch the quillore-cli program and turn what it leaves behind into values a
 * test can compare: its exit code and captured output, its JSON reports with one object per line,
 * and a sorted path-and-hash listing of a folder that can be taken before and after a run.
 */
#include "support/CliSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

namespace quillore::test {

QStringList CliResult::outLines() const
{
    // Blank lines are dropped, including the one after a final newline, so "a\n\nb\n" gives {"a",
    // "b"}.
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

QString cliProgram()
{
    return QStringLiteral(QUILLORE_CLI);
}

CliResult runQuilloreCli(const QStringList& arguments, const QString& workingFolder,
                         const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(cliProgram(), arguments);
    CliResult result;
    // If the program never starts, the failure is recorded and the result keeps exit code -1 and
    // empty output.
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "quillore-cli did not start: " << process.errorString().toStdString();
        return result;
    }
    // A run longer than two minutes is killed and recorded as a failure, but its output so far is
    // still collected.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "quillore-cli did not finish";
    }
    // A crash or a kill gives -1 instead of an exit code.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
#ifdef _WIN32
    // Text goes out with Windows' line ends there.
    result.out.replace("\r\n", "\n");
    result.err.replace("\r\n", "\n");
#endif
    return result;
}

QList<QJsonObject> reportObjects(const QByteArray& report)
{
    QList<QJsonObject> objects;
    for (const QByteArray& line : report.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        // A bad line fails the test without stopping it and still adds an empty object, so the
        // count matches the number of non-blank lines.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        EXPECT_TRUE(document.isObject()) << line.toStdString();
        objects << document.object();
    }
    return objects;
}

QStringList treeState(const QString& folder)
{
    QStringList state;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QByteArray hash;
        // A file that cannot be opened is listed with an empty hash.
        if (file.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        state << path.mid(folder.size() + 1) + QLatin1Char(' ') + QString::fromLatin1(hash);
    }
    // Sorting makes the result independent of the order the directory listing returns.
    state.sort();
    return state;
}

} // namespace quillore::test
