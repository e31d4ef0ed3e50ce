#include "conversion/office/LibreOfficeInstall.h"

#include <atomic>
#include <mutex>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QUrl>

#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include "conversion/office/LibreOfficeEngine.h"
#include "conversion/office/LibreOfficePlaces.h"
#include "conversion/office/LibreOfficeSession.h"
#include "conversion/office/LibreOfficeShared.h"

namespace quillore {

namespace css = com::sun::star;

namespace {

rtl::OUString toOUString(const QString& text)
{
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(text.utf16()), text.size());
}

QString fromOUString(const rtl::OUString& text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getStr()), text.getLength());
}

QString fileUrl(const QString& path)
{
    return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
}

QString existing(const QStringList& candidates)
{
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile())
            return QFileInfo(path).canonicalFilePath();
    return {};
}

std::unique_ptr<QLockFile> lockNow(const QString& path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // Held for the life of the program: only a lock whose process has gone is stale.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

// The marker inside a profile while a worker runs on it.
const QString InUse = QStringLiteral("quillore-worker-running");

std::atomic<int> g_engineSerial{0};

} // namespace

OfficeInstall locateOffice(const QString& program)
{
    const QString found = program.isEmpty() ? LibreOfficeEngine::findOffice() : program;
    if (found.isEmpty())
        failOffice(officeText::notFound(LibreOfficeEngine::usualInstallPlaces()));
    const QFileInfo info(found);
    if (!info.isFile() || !info.isExecutable())
        failOffice(officeText::notAt(found));
    const QString folder = QFileInfo(info.canonicalFilePath()).absolutePath();
    OfficeInstall install;
    install.binary = folder + QStringLiteral("/soffice.bin");
    if (!QFileInfo(install.binary).isExecutable())
        install.binary = info.canonicalFilePath();
    install.unoIni =
        existing({folder + QStringLiteral("/" SAL_CONFIGFILE("uno")),
                  folder + QStringLiteral("/../Resources/ure/etc/" SAL_CONFIGFILE("uno"))});
    if (install.unoIni.isEmpty())
        failOffice(
            QStringLiteral("The LibreOffice at \"%1\" has no UNO settings (%2).")
                .arg(QDir::toNativeSeparators(folder), QStringLiteral(SAL_CONFIGFILE("uno"))));
    install.officeTypes = existing({folder + QStringLiteral("/types/offapi.rdb"),
                                    folder + QStringLiteral("/../Resources/types/offapi.rdb")});
    return install;
}

css::uno::Reference<css::uno::XComponentContext> clientContext(const OfficeInstall& install)
{
    static std::mutex mutex;
    // Never destroyed: an engine that lives in a static ends its workers at exit, after the
    // statics made later than it (this one among them) are gone.
    static auto& context = *new css::uno::Reference<css::uno::XComponentContext>;
    std::lock_guard lock(mutex);
    if (!context.is()) {
        // The runtime knows only its own types by itself; the calls that the office makes
        // back into this program (on its main thread) need the office's too.
        if (!install.officeTypes.isEmpty())
            rtl::Bootstrap::set("URE_MORE_TYPES", toOUString(fileUrl(install.officeTypes)));
        try {
            context =
                cppu::defaultBootstrap_InitialComponentContext(toOUString(fileUrl(install.unoIni)));
        } catch (const css::uno::Exception& e) {
            failOffice(QStringLiteral("The UNO runtime could not be started from \"%1\": %2")
                           .arg(QDir::toNativeSeparators(install.unoIni), fromOUString(e.Message)));
        }
    }
    return context;
}

// --- profiles ---

WorkerProfile::WorkerProfile(QString folder, std::unique_ptr<QLockFile> lock)
    : m_folder(std::move(folder)), m_lock(std::move(lock))
{
}

WorkerProfile::~WorkerProfile() = default;

QString WorkerProfile::root()
{
    return LibreOfficeEngine::workersFolder();
}

std::unique_ptr<WorkerProfile> WorkerProfile::take()
{
    const QString base = root();
    if (!QDir().mkpath(base))
        failOffice(officeText::cannotWriteFolder(base));
    // More than any machine runs workers at once: a folder where no lock can be taken is
    // not writable.
    for (int n = 0; n < 256; ++n) {
        const QString folder = base + QStringLiteral("/profile-%1").arg(n);
        std::unique_ptr<QLockFile> lock = lockNow(folder + QStringLiteral(".lock"));
        if (!lock)
            continue;
        std::unique_ptr<WorkerProfile> profile(new WorkerProfile(folder, std::move(lock)));
        // Its last worker was killed, or the program with it: what it wrote may be half.
        if (QFileInfo::exists(folder + '/' + InUse))
            profile->renew();
        QDir().mkpath(folder);
        prepareSettings(folder);
        return profile;
    }
    failOffice(officeText::cannotWriteFolder(base));
}

void WorkerProfile::starting()
{
    QFile mark(m_folder + '/' + InUse);
    if (mark.open(QIODevice::WriteOnly))
        mark.close();
}

void WorkerProfile::ended()
{
    QFile::remove(m_folder + '/' + InUse);
}

void WorkerProfile::renew()
{
    QDir(m_folder).removeRecursively();
    QDir().mkpath(m_folder);
    prepareSettings(m_folder);
}

void WorkerProfile::prepareSettings(const QString& folder)
{
    // LibreOffice keeps a profile's settings in this file, and writes back whatever it read
    // there; what is missing is added.
    struct Setting {
        const char* path;
        const char* name;
        const char* value;
    };
    static const Setting WorkerSettings[] = {
        // No ".~lock.NAME#" beside documents and templates: a killed worker would leave them
        // in the users' folders.
        {"/org.openoffice.Office.Common/Misc", "UseLocking", "false"},
        {"/org.openoffice.Office.Common/Misc", "UseDocumentSystemFileLocking", "false"},
        {"/org.openoffice.Office.Common/Misc", "UseDocumentOOoLockFile", "false"},
        // A document's macros: read, kept as they were written, never run.
        {"/org.openoffice.Office.Writer/Filter/Import/VBA", "Load", "true"},
        {"/org.openoffice.Office.Writer/Filter/Import/VBA", "Save", "true"},
        {"/org.openoffice.Office.Writer/Filter/Import/VBA", "Executable", "false"},
    };
    const QString user = folder + QStringLiteral("/user");
    QDir().mkpath(user);
    const QString path = user + QStringLiteral("/registrymodifications.xcu");
    QFile file(path);
    QByteArray text;
    if (file.open(QIODevice::ReadOnly)) {
        text = file.readAll();
        file.close();
    }
    const QByteArray end = "</oor:items>";
    if (!text.contains(end))
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n" +
               end + "\n";
    QByteArray added;
    for (const Setting& s : WorkerSettings) {
        const QByteArray item = QByteArray("<item oor:path=\"") + s.path + "\"><prop oor:name=\"" +
                                s.name + "\" oor:op=\"fuse\"><value>" + s.value +
                                "</value></prop></item>";
        if (!text.contains(item))
            added += item + '\n';
    }
    if (added.isEmpty())
        return;
    text.insert(text.lastIndexOf(end), added);
    QFile out(path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(text);
}

void WorkerProfile::sweep()
{
    const QDir base(root());
    // Engines whose program has gone: their workers' pipes (files where the system makes
    // pipes files) stay behind them.
    for (const QString& name : base.entryList({QStringLiteral("run-*.lock")}, QDir::Files)) {
        QLockFile lock(base.filePath(name));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        const QString prefix = name.mid(4, name.size() - 9); // "<pid>-<serial>"
        for (const QString& pipe : libreOfficePipeFiles(QStringLiteral("quillore-%1-").arg(prefix)))
            QFile::remove(pipe);
        lock.unlock();
    }
    // The earlier layout: a folder per run ("<pid>-<serial>") beside its lock.
    static const QRegularExpression perRun(QStringLiteral("^\\d+-\\d+$"));
    for (const QFileInfo& entry : base.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!perRun.match(entry.fileName()).hasMatch())
            continue;
        QLockFile lock(entry.absoluteFilePath() + QStringLiteral(".lock"));
        lock.setStaleLockTime(0);
        if (lock.tryLock(0)) {
            QDir(entry.absoluteFilePath()).removeRecursively();
            for (const QString& pipe :
                 libreOfficePipeFiles(QStringLiteral("quillore-%1-").arg(entry.fileName())))
                QFile::remove(pipe);
            lock.unlock();
        }
    }
}

// --- an engine's mark ---

EngineMark::EngineMark()
{
    const QString base = WorkerProfile::root();
    QDir().mkpath(base);
    const QString name =
        QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++g_engineSerial);
    m_prefix = QStringLiteral("quillore-") + name + '-';
    m_lock = lockNow(base + QStringLiteral("/run-") + name + QStringLiteral(".lock"));
}

EngineMark::~EngineMark()
{
    for (const QString& pipe : libreOfficePipeFiles(m_prefix))
        QFile::remove(pipe);
}

} // namespace quillore
