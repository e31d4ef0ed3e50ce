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

#include "discovery/TreeSearch.h"

using namespace quillore;

namespace {

class Counter : public TreeSearch {
public:
    long count = 0;

protected:
    void found(const QString& path, const DirectoryEntry&) override { count += !path.isEmpty(); }
};

} // namespace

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
    Counter counter;
    counter.run(QDir::cleanPath(QString::fromLocal8Bit(argv[1])),
                {QStringLiteral("*.") + QString::fromLocal8Bit(argv[2])});
    std::printf("%ld\n", counter.count);
    return 0;
}
