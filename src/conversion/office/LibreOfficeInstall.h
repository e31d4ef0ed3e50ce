#pragma once

// Where LibreOffice is, this program's UNO runtime that talks to it, and the workers' profiles.
//
// Profiles are kept from run to run, one per worker slot ("profile-N" in the workers' folder),
// so that a run's workers start on a profile LibreOffice has already made (its first start on
// a new one takes seconds). A lock held for the life of the engine keeps two runs from sharing
// a live profile: a second run takes the next free one. A profile whose worker crashed, or
// whose last worker did not end cleanly, is made anew.

#include <memory>

#include <QString>

class QLockFile;

namespace quillore {

// soffice on the PATH is a script that starts a launcher, which starts soffice.bin and starts
// it again when it asks for a restart. The worker is soffice.bin itself, so that its process
// id is the office's and this program sees (and handles) the restarts.
struct OfficeInstall {
    QString binary;
    QString unoIni;
    QString officeTypes; // the office's own type library, for this program's UNO runtime
};

// Throws OfficeError when no usable office is there. `program` empty looks for one.
OfficeInstall locateOffice(const QString& program);

// This program's own UNO runtime, which only connects to the workers (LibreOfficeSession.h
// declares it, for the files that speak UNO).

class WorkerProfile {
public:
    ~WorkerProfile(); // lets the profile go to the next run
    WorkerProfile(const WorkerProfile&) = delete;
    WorkerProfile& operator=(const WorkerProfile&) = delete;

    const QString& folder() const { return m_folder; }
    // A worker starts on it: until ended() the profile counts as possibly half written.
    void starting();
    // Its worker ended cleanly and wrote it whole.
    void ended();
    // Throws the profile away and starts a new one in its place.
    void renew();

    // Takes the first profile no live run holds, preparing it for the workers.
    static std::unique_ptr<WorkerProfile> take();
    // Where the profiles and the engines' marks lie.
    static QString root();
    // Removes what ended programs left: the pipes of their workers, and the folders of the
    // earlier layout (one per run).
    static void sweep();
    // The settings every worker runs with: no lock files beside documents, macros kept where
    // the format can hold them and never run.
    static void prepareSettings(const QString& folder);

private:
    WorkerProfile(QString folder, std::unique_ptr<QLockFile> lock);
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
};

// A mark held for the life of one engine, so that the sweep of another run leaves its
// workers' pipes alone. Its name is the pipes' prefix.
class EngineMark {
public:
    EngineMark();
    ~EngineMark();
    const QString& pipePrefix() const { return m_prefix; }

private:
    QString m_prefix;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace quillore
