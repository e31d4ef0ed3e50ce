// Scans a folder tree the way "Add All Word Doc Files In Folder" does, for the benchmarks:
//   quillore_discovery_scan FOLDER EXTENSION     prints the number of files it would add
//   quillore_discovery_scan --make FOLDER FOLDERS FILES_PER_FOLDER
//                                                makes a tree of that many folders (two
//                                                levels) with half .doc, half .txt files

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringBuilder>

#include "core/PathHelpers.h"
#include "discovery/FolderWalk.h"
#include "discovery/FoundFileFilters.h"

using namespace quillore;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--make") == 0) {
        const QString root = QString::fromLocal8Bit(argv[2]);
        const int folders = std::atoi(argv[3]);
        const int files = std::atoi(argv[4]);
        int side = 1;
        while (side * side < folders)
            ++side;
        for (int i = 0; i < folders; ++i) {
            const QString folder =
                QStringLiteral("%1/d%2/e%3").arg(root).arg(i / side).arg(i % side);
            QDir().mkpath(folder);
            for (int k = 0; k < files; ++k) {
                QFile f(
                    QStringLiteral("%1/file%2.%3").arg(folder).arg(k).arg(k % 2 ? "txt" : "doc"));
                if (!f.open(QIODevice::WriteOnly))
                    return 1;
            }
        }
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER EXTENSION | --make FOLDER FOLDERS FILES\n", argv[0]);
        return 2;
    }
    const QChar separator = nativeSeparator();
    QString chosen = QDir::cleanPath(QString::fromLocal8Bit(argv[1]));
    FolderWalk walk;
    QStringList folders{chosen + separator};
    walk.GetSubDirectories2016(folders, true);
    const QString pattern = QStringLiteral("*.") + QString::fromLocal8Bit(argv[2]);
    long found = 0;
    for (const QString& entry : folders) {
        QString folder = entry;
        folder.chop(1);
        for (const DirectoryEntry& file : walk.filesInFolder(folder, pattern)) {
            if (isOfficeLockName(file.name) || !isListableFile(file))
                continue;
            found += !NormalizePath(folder % separator % file.name).isEmpty();
        }
    }
    std::printf("%ld\n", found);
    return 0;
}
