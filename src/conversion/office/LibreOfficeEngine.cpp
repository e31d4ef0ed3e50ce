#include "conversion/office/LibreOfficeEngine.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "conversion/native/CompoundFile.h"
#include "conversion/native/DocumentSniffer.h"
#include "conversion/native/NativeEngine.h"
#include "conversion/native/OoxmlPackage.h"
#include "conversion/office/LibreOfficePlaces.h"
#include "conversion/office/LibreOfficeShared.h"
#include "platform/Processes.h"
#include "platform/WholeFile.h"

namespace quillore {

namespace {

[[noreturn]] void fail(const QString& description)
{
    failOffice(description);
}

int waitMilliseconds(std::chrono::milliseconds limit)
{
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(limit.count(), INT_MAX));
}

// soffice is a script that starts oosplash, which starts soffice.bin (twice on a new profile):
// the whole process group has to go, not just the script.
void prepareProcess(QProcess& process)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setInputChannelMode(QProcess::ManagedInputChannel);
    startInOwnProcessGroup(process);
}

// What LibreOffice printed, without the start-up chatter that accompanies every run.
QString officeOutput(QProcess& process)
{
    QStringList kept;
    const QString all = QString::fromLocal8Bit(process.readAll());
    for (const QString& line : all.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.contains(QLatin1String("javaldx")))
            continue;
        kept << t;
    }
    return kept.join(QLatin1Char(' '));
}

// A cheap look at the two container formats the office formats use, so that a document that
// cannot be loaded at all fails when it is opened rather than after a whole office start.
void checkContainer(QFile& file, const QString& path)
{
    const QByteArray head = file.read(8);
    const qint64 size = file.size();
    if (cfb::hasSignature(bytesOf(head))) {
        // A compound file holds its header, one allocation table sector and one directory
        // sector at the very least.
        if (size < 3 * 512)
            fail(QStringLiteral("The document \"%1\" is damaged: the file ends after %2 bytes, "
                                "inside its own header.")
                     .arg(path)
                     .arg(size));
    } else if (ooxml::looksLikeZip(bytesOf(head))) {
        // Zip packages are read through their central directory, which sits at the end.
        const qint64 tail = std::min<qint64>(size, 65535 + 22);
        file.seek(size - tail);
        if (file.read(tail).lastIndexOf("PK\x05\x06") < 0)
            fail(QStringLiteral("The document \"%1\" is damaged: its package has no directory "
                                "(the file is truncated).")
                     .arg(path));
    }
}

// Where a conversion runs: its process and its work folder, ended and removed by quit.
struct Session {
    explicit Session(LibreOfficeEngine& e) : engine(e) {}
    LibreOfficeEngine& engine;
    QProcess* running = nullptr;
    QStringList workFolders;

    void removeWorkFolder(const QString& folder)
    {
        QDir(folder).removeRecursively();
        workFolders.removeAll(folder);
    }
    void end()
    {
        if (running)
            killProcessTree(*running);
        for (const QString& folder : QStringList(workFolders))
            removeWorkFolder(folder);
    }
};

class LibreOfficeDocument : public OfficeDocument {
public:
    LibreOfficeDocument(std::shared_ptr<Session> session, QString path)
        : m_session(std::move(session)), m_path(std::move(path))
    {
    }

    void saveAs(const std::string& outputPath, TemplateFormat format) override
    {
        Session& session = *m_session;
        const QString target = QFileInfo(QString::fromStdString(outputPath)).absoluteFilePath();
        const QString targetFolder = QFileInfo(target).absolutePath();
        checkTargetPlace(target);
        if (keepsItsOwnTemplate(m_path, target, format))
            return;

        const QString extension = templateExtension(format);
        const QString filter = exportFilterName(format);

        const QString program = session.engine.officeProgram();
        const QString profile = session.engine.profileFolder();
        const QString work = session.engine.makeWorkFolder(targetFolder);
        session.workFolders << work;
        struct Cleanup {
            Session& s;
            QString folder;
            ~Cleanup() { s.removeWorkFolder(folder); }
        } cleanup{session, work};

        QProcess process;
        prepareProcess(process);
        process.setProgram(program);
        process.setArguments({QStringLiteral("--headless"), QStringLiteral("--norestore"),
                              QStringLiteral("--nolockcheck"),
                              LibreOfficeEngine::profileArgument(profile)});
        // Named where the content tells it, so that the office never guesses a format.
        if (const QString importFilter = LibreOfficeEngine::importFilterFor(m_path);
            !importFilter.isEmpty())
            process.setArguments(process.arguments()
                                 << QStringLiteral("--infilter=") + importFilter);
        process.setArguments(process.arguments()
                             << QStringLiteral("--convert-to") << extension + ':' + filter
                             << QStringLiteral("--outdir") << QDir::toNativeSeparators(work)
                             << QDir::toNativeSeparators(m_path));
        session.running = &process;
        struct Running {
            Session& s;
            ~Running() { s.running = nullptr; }
        } running{session};

        process.start();
        if (!process.waitForStarted(30000))
            fail(officeText::cannotStart(program, process.errorString()));
        const auto limit = session.engine.timeLimit();
        if (!process.waitForFinished(waitMilliseconds(limit))) {
            killProcessTree(process);
            fail(officeText::stopped(QStringLiteral("converting"), m_path, limit));
        }
        const QString printed = officeOutput(process);
        if (process.exitStatus() != QProcess::NormalExit)
            fail(officeText::crashedOn(m_path));

        // LibreOffice reports success with exit code 0 whether or not it wrote anything.
        const QString written = findOutput(work, extension);
        if (written.isEmpty()) {
            // What LibreOffice printed names its own steps and our work folder: in words.
            if (isPasswordProtected(m_path))
                fail(officeText::loadFailure(m_path, printed, true));
            if (!printed.isEmpty())
                fail(officeText::storeFailure(target, printed));
            fail(officeText::noTemplateWritten(m_path));
        }
        commitTemplate(written, target, m_path);
    }

private:
    // The template LibreOffice wrote: named after the document with its last extension
    // replaced; in a work folder of its own, so any single non-empty file with the extension
    // is it.
    QString findOutput(const QString& work, const QString& extension) const
    {
        const QString expected =
            work + '/' + QFileInfo(m_path).completeBaseName() + '.' + extension;
        if (QFileInfo(expected).isFile() && QFileInfo(expected).size() > 0)
            return expected;
        const QFileInfoList found = QDir(work).entryInfoList({"*." + extension}, QDir::Files);
        if (found.size() == 1 && found.first().size() > 0)
            return found.first().absoluteFilePath();
        return {};
    }

    std::shared_ptr<Session> m_session;
    QString m_path;
};

class LibreOfficeApplication : public OfficeApplication {
public:
    explicit LibreOfficeApplication(LibreOfficeEngine& engine)
        : m_session(std::make_shared<Session>(engine))
    {
    }
    ~LibreOfficeApplication() override { m_session->end(); }

    std::unique_ptr<OfficeDocument> open(const std::string& path) override
    {
        return std::make_unique<LibreOfficeDocument>(m_session,
                                                     LibreOfficeEngine::checkDocument(path));
    }

    void quit() override { m_session->end(); }
    std::string name() override { return m_session->engine.productName(); }
    std::string version() override
    {
        return LibreOfficeEngine::versionOf(m_session->engine.officeProgram()).toStdString();
    }

private:
    std::shared_ptr<Session> m_session;
};

} // namespace

LibreOfficeEngine::LibreOfficeEngine() = default;

LibreOfficeEngine::~LibreOfficeEngine()
{
    if (m_profileIsTemporary)
        QDir(m_activeProfile).removeRecursively();
}

QString LibreOfficeEngine::checkDocument(const std::string& path)
{
    const QString document = QString::fromStdString(path);
    const QFileInfo info(document);
    if (document.isEmpty() || !info.exists())
        fail(QStringLiteral("The document \"%1\" does not exist.").arg(document));
    if (info.isDir())
        fail(QStringLiteral("\"%1\" is a folder, not a document.").arg(document));
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read the document \"%1\": %2")
                 .arg(document, file.errorString()));
    checkContainer(file, document);
    // A name that claims a word-processor format whose content is none: the office program
    // would take its bytes for text.
    const Sniffed sniffed = sniffDocument(info.absoluteFilePath().toStdString());
    if (sniffed.verdict == Sniffed::Verdict::Damaged)
        fail(QString::fromStdString(sniffed.description));
    return info.absoluteFilePath();
}

QString LibreOfficeEngine::profileArgument(const QString& profile)
{
    return QStringLiteral("-env:UserInstallation=") +
           QString::fromUtf8(QUrl::fromLocalFile(profile).toEncoded());
}

QString LibreOfficeEngine::importFilterFor(const QString& path)
{
    const Sniffed sniffed = sniffDocument(path.toStdString());
    return sniffed.verdict == Sniffed::Verdict::Matches ? QString::fromStdString(sniffed.filter)
                                                        : QString();
}

QStringList LibreOfficeEngine::usualInstallPlaces()
{
    return libreOfficeInstallPlaces();
}

QString LibreOfficeEngine::findOffice()
{
    // A LibreOffice elsewhere than on the PATH and in the usual places.
    const QString named = qEnvironmentVariable("QUILLORE_SOFFICE");
    if (!named.isEmpty())
        return named;
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    for (const QString& place : usualInstallPlaces()) {
        const QFileInfo info(place);
        if (info.isFile() && info.isExecutable())
            return place;
    }
    return {};
}

QString LibreOfficeEngine::versionOf(const QString& program)
{
    // "LibreOffice 7.4.7.2 40(Build:2)": the number after the name.
    QProcess process;
    prepareProcess(process);
    process.start(program, {QStringLiteral("--version")});
    if (!process.waitForFinished(30000)) {
        killProcessTree(process);
        return {};
    }
    const QStringList words =
        QString::fromLocal8Bit(process.readAll()).simplified().split(QLatin1Char(' '));
    for (const QString& word : words)
        if (!word.isEmpty() && word.at(0).isDigit())
            return word;
    return {};
}

QString LibreOfficeEngine::defaultProfileFolder()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::tempPath();
    return cache + QStringLiteral("/quillore/lo-profile");
}

QString LibreOfficeEngine::workersFolder()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::tempPath();
    return cache + QStringLiteral("/quillore/workers");
}

QString LibreOfficeEngine::makeWorkFolderIn(const QString& targetFolder)
{
    QTemporaryDir dir(targetFolder + QStringLiteral("/.quillore-XXXXXX"));
    if (!dir.isValid())
        fail(QStringLiteral("Cannot write in the folder \"%1\": %2")
                 .arg(QDir::toNativeSeparators(targetFolder), dir.errorString()));
    dir.setAutoRemove(false);
    return dir.path();
}

QString LibreOfficeEngine::makeWorkFolder(const QString& targetFolder)
{
    return m_makeWorkFolder ? m_makeWorkFolder(targetFolder) : makeWorkFolderIn(targetFolder);
}

QString LibreOfficeEngine::officeProgram()
{
    if (!m_program.isEmpty()) {
        const QFileInfo info(m_program);
        if (!info.isFile() || !info.isExecutable())
            fail(officeText::notAt(m_program));
        return m_program;
    }
    if (m_resolvedProgram.isEmpty() || !QFileInfo(m_resolvedProgram).isExecutable())
        m_resolvedProgram = findOffice();
    if (m_resolvedProgram.isEmpty())
        fail(officeText::notFound(usualInstallPlaces()));
    return m_resolvedProgram;
}

void LibreOfficeEngine::ensureProfileIsOurs()
{
    if (!m_activeProfile.isEmpty())
        return;
    const QString base = m_profileFolder.isEmpty() ? defaultProfileFolder() : m_profileFolder;
    QDir().mkpath(QFileInfo(base).absolutePath());
    // Two LibreOffice processes on one profile hand their work to each other; a second
    // Quillore therefore converts with a profile of its own, removed when it ends.
    m_profileLock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    // Held for the life of the program: only a lock whose process has gone is stale.
    m_profileLock->setStaleLockTime(0);
    if (m_profileLock->tryLock(0)) {
        m_activeProfile = base;
    } else {
        m_profileLock.reset();
        m_activeProfile = base + '-' + QString::number(QCoreApplication::applicationPid());
        m_profileIsTemporary = true;
    }
}

QString LibreOfficeEngine::profileFolder()
{
    ensureProfileIsOurs();
    return m_activeProfile;
}

std::unique_ptr<OfficeApplication> LibreOfficeEngine::create()
{
    const QString program = officeProgram();
    if (!m_startedOnce) {
        // One real start proves the installation works and prepares the profile, so that
        // the first document does not pay for it.
        QProcess process;
        prepareProcess(process);
        process.start(program, {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                QStringLiteral("--nolockcheck"), profileArgument(profileFolder()),
                                QStringLiteral("--terminate_after_init")});
        if (!process.waitForStarted(30000))
            fail(officeText::cannotStart(program, process.errorString()));
        if (!process.waitForFinished(waitMilliseconds(m_timeLimit))) {
            killProcessTree(process);
            fail(officeText::startTimedOut(m_timeLimit));
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            fail(QStringLiteral("LibreOffice could not be started (%1, exit code %2). %3")
                     .arg(QDir::toNativeSeparators(program))
                     .arg(process.exitCode())
                     .arg(officeOutput(process))
                     .trimmed());
        m_startedOnce = true;
    }
    return std::make_unique<LibreOfficeApplication>(*this);
}

std::unique_ptr<OfficeApplication> LibreOfficeEngine::getRunning()
{
    // Quillore converts in offices on profiles of its own: a LibreOffice the user has open
    // (on any other profile) neither slows nor changes a conversion, so none counts as one
    // that would have to be closed first.
    fail(QStringLiteral("No LibreOffice that would interfere with the conversions is running."));
}

void setWorkFolderMaker(LibreOfficeEngine& engine, LibreOfficeEngine::WorkFolderMaker maker)
{
    engine.m_makeWorkFolder = std::move(maker);
}

} // namespace quillore
