#pragma once

#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/DirectoryListing.h"

namespace quillore {

// Where the error report says a failure of the walk happened.
namespace location {
inline const char* const GetSubDirectories2016 =
    "in Kestrin2021/08/31.AddFolder.GetSubDirectories2016 ";
} // namespace location

// One walk of a folder tree and the file listings that follow it. The walk reads each folder
// once; the files it saw there are kept for GetFilesInFolder, so a folder the walk listed is
// not read again.
class FolderWalk {
public:
    // Appends to the folder list every folder beneath its entries that may be searched,
    // level by level (the seed entries first, then every folder one level down, then two,
    // ...). Entries end with the native separator; the caller seeds the list the same way. A
    // folder whose subfolders cannot be listed (permission denied, path not found) loses its
    // first entry in the list. Each directory is entered and listed at most once, so a link
    // back to a parent cannot make the tree endless.
    void GetSubDirectories2016(QStringList& folders, bool recursive);

    // What a folder holds, as the walk's listing found it or read now: its files (normal,
    // hidden and system files, never folders) in the system's order, and apart the entries
    // whose names are not text (see DirectoryEntry::rawName). A folder the walk listed is
    // answered from that listing, once; asked again, it is read again. The folder may end
    // with the separator or not. A folder that does not exist holds nothing; throws AppError
    // when the folder cannot be listed.
    struct Listing {
        std::vector<DirectoryEntry> files;
        std::vector<DirectoryEntry> notCarried;
    };
    Listing takeListing(const QString& folder);

    // The files of takeListing that match the pattern, in name order.
    std::vector<DirectoryEntry> filesInFolder(const QString& folder, const QString& pattern);

    // The names of filesInFolder.
    QStringList GetFilesInFolder(const QString& folder, const QString& pattern);

private:
    // What the walk read about one entry of a folder list; the walk keeps one beside each
    // entry of the lists it builds, in the same order.
    struct Folder {
        // The identity read when the folder was collected, until the level below enters it.
        QByteArray identity;
        // The attribute value as read when the walk reached the folder: the levels above test
        // the same value again on the way up.
        int value = 0;
        bool hasValue = false;
        // What the walk's listing found there, until takeListing takes it.
        std::vector<DirectoryEntry> files;
        std::vector<DirectoryEntry> notCarried;
        bool hasFiles = false;
    };
    enum Seen : unsigned char { Collected = 1, Entered = 2 };
    // What the walk has done with each directory, by identity: an open-addressing table, since
    // it is asked twice for every folder of the tree.
    class SeenTable {
    public:
        void clear();
        unsigned char& operator[](const QByteArray& identity);

    private:
        struct Slot {
            QByteArray identity;
            std::size_t hash = 0;
            unsigned char seen = 0;
            bool used = false;
        };
        void grow();
        std::vector<Slot> m_slots;
        std::size_t m_used = 0;
    };

    void walk(QStringList& folders, std::vector<Folder>& records, bool recursive);
    // The record of the folder list's entry for the folder; nullptr when the walk has none.
    Folder* recordOf(const QString& entry);

    // Directories collected and entered during this walk, by identity.
    SeenTable m_seen;
    // The folder list the last walk gave and a record beside each entry. Callers ask for
    // the folders' files in list order, so the next record is where the last one was taken.
    QStringList m_list;
    std::vector<Folder> m_records;
    qsizetype m_next = 0;
};

// A walk on its own, keeping nothing (see FolderWalk).
void GetSubDirectories2016(QStringList& folders, bool recursive);

// One folder's listing on its own (see FolderWalk).
QStringList GetFilesInFolder(const QString& folder, const QString& pattern);

} // namespace quillore
