#pragma once

#include <cstdint>
#include <span>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/QtPrinters.h"

#include "core/JobList.h"
#include "core/MainWindowPort.h"

namespace quillore::test {

// Points settings, caches and the program folder at temporary folders for the whole test
// run; call before the application object exists.
void setUpTestEnvironment();

// Removes every stored setting of the program (the temporary store only).
void clearSettings();

// The folder of real-world documents written elsewhere (QUILLORE_CORPUS_DIR in the
// environment, else the one beside the project); empty when there is none.
QString corpusFolder();

// Our own sample documents in the source tree.
QString samplesFolder();

// A whole file's bytes; empty when it cannot be read.
QByteArray readAll(const QString& path);

// The bytes as the native parsers take them.
std::span<const std::uint8_t> span(const QByteArray& bytes);

// The first bytes of a file.
QByteArray fileHead(const QString& path, qint64 bytes);

// A path written with "/" as this system writes it: with "\" on Windows, where the window
// and the command line take and show paths that way.
QString native(const QString& path);

// An absolute path written the POSIX way ("/d/a.doc") as this system writes one: on drive C:
// with "\" on Windows ("C:\d\a.doc").
QString systemPath(const QString& posixPath);

// Whether this system makes symbolic links the tests can use (not Windows: Qt makes
// shortcut files there, and Wine no links at all).
bool symbolicLinksHere();

// Whether names differing only in capitals are different files here (not on Windows).
bool namesKeepCase();

// Writes a file with the given bytes, creating its folders; returns the path.
QString writeFile(const QString& path, const QByteArray& bytes = QByteArray("x"));

// The job list as a plain list of texts.
class VectorJobList : public JobList {
public:
    QStringList rows;
    void AddFileToList(const QString& path) override { rows << path; }
    bool IsInList(const QString& path) const override { return rows.contains(path); }
    int rowCount() const override { return static_cast<int>(rows.size()); }
    QString rowText(int row) const override;
};

// The window as the commands see it, recording the progress bar's states.
class FakeWindow : public MainWindowPort {
public:
    MousePointer pointerState = MousePointer::Default;
    bool option1 = true;
    int progressValue = 0;
    QString progressText = QStringLiteral("Progress Bar");
    QList<int> progressValues;
    QStringList progressTexts;

    MousePointer mousePointer() const override { return pointerState; }
    void setMousePointer(MousePointer state) override { pointerState = state; }
    bool option1Value() const override { return option1; }
    void setProgressValue(int value) override
    {
        progressValue = value;
        progressValues << value;
    }
    void setProgressText(const QString& text) override
    {
        progressText = text;
        progressTexts << text;
    }
};

// What the window's batch run does for one row, without the run around it: the request made
// from the window's option, converted by a converter of its own (the process's office
// program, started for the document). The path becomes the template's, as the row's variable
// does.
void DoItByFile(QString& path, const MainWindowPort& window);

} // namespace quillore::test
