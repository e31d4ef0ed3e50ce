#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QList>
#include <QString>
#include <QStringList>

#include "conversion/OfficeAutomation.h"

class QLockFile;

namespace quillore {

// LibreOffice driven from its command line (where the LibreOffice SDK is missing, so that the
// workers of LibreOfficeWorkers cannot be built): every conversion is one
// `soffice --headless --convert-to` run with a profile of Quillore's own, so that a LibreOffice
// the user has open neither blocks a conversion nor is disturbed by one.
class LibreOfficeEngine : public OfficeEngine {
public:
    static constexpr std::chrono::milliseconds DefaultTimeLimit = std::chrono::minutes(5);

    // Makes the private folder in which one conversion writes, inside the target folder;
    // throws OfficeError when the folder cannot be written.
    using WorkFolderMaker = std::function<QString(const QString& targetFolder)>;

    LibreOfficeEngine();
    ~LibreOfficeEngine() override;
    LibreOfficeEngine(const LibreOfficeEngine&) = delete;
    LibreOfficeEngine& operator=(const LibreOfficeEngine&) = delete;

    std::unique_ptr<OfficeApplication> create() override;
    std::unique_ptr<OfficeApplication> getRunning() override;
    std::string productName() const override { return "LibreOffice"; }

    // The program to run; empty (the default) looks for soffice on the PATH and in the
    // usual install places.
    void setProgram(const QString& program) { m_program = program; }
    // The profile folder; empty (the default) is "quillore/lo-profile" in the user's cache.
    void setProfileFolder(const QString& folder) { m_profileFolder = folder; }
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    void setDocumentTimeLimit(std::chrono::milliseconds limit) override { setTimeLimit(limit); }
    std::chrono::milliseconds timeLimit() const { return m_timeLimit; }
    // The test seam that replaces how the work folder is made (see TestSeams.h).
    friend void setWorkFolderMaker(LibreOfficeEngine& engine, WorkFolderMaker maker);

    // The checks before a document goes to the office program: it exists, is a file, can be
    // read, and its container is not cut off. Returns its absolute path; throws OfficeError.
    static QString checkDocument(const std::string& path);
    // The import filter that fits the document's content where its name claims a
    // word-processor format; empty where the office program's own detection stays.
    static QString importFilterFor(const QString& path);
    // The argument that runs the office on the profile folder.
    static QString profileArgument(const QString& profile);
    // Where soffice is: the PATH first, then the usual install places; empty when nowhere.
    static QString findOffice();
    static QStringList usualInstallPlaces();
    // The version the program tells ("7.4.7.2"); empty when it tells none.
    static QString versionOf(const QString& program);
    // Where the long-lived LibreOffice workers of every Quillore keep their profiles.
    static QString workersFolder();
    // The default profile folder in the user's cache folder.
    static QString defaultProfileFolder();
    // The work folder made by default: a new hidden folder inside the target folder.
    static QString makeWorkFolderIn(const QString& targetFolder);

    // Internal to the engine's objects.
    QString officeProgram(); // throws OfficeError when none can be found or run
    QString profileFolder();
    QString makeWorkFolder(const QString& targetFolder);

private:
    void ensureProfileIsOurs();
    QString m_program;
    QString m_resolvedProgram;
    bool m_startedOnce = false;
    QString m_profileFolder;
    QString m_activeProfile;
    bool m_profileIsTemporary = false;
    std::unique_ptr<QLockFile> m_profileLock;
    std::chrono::milliseconds m_timeLimit = DefaultTimeLimit;
    WorkFolderMaker m_makeWorkFolder;
};

} // namespace quillore
