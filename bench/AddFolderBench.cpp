// Runs "Add All Word Doc Files In Folder" on a folder tree through the real command and the
// real job list (a list view, offscreen): the extension and the folder are answered as a
// user would, the rows go into the list, the list is laid out and painted. Prints the
// command's time in seconds, the rows it added and the processor time it took in seconds:
//   quillore_addfolder_bench FOLDER EXTENSION
// The command's settings go to a temporary folder, never to the user's.

#include <chrono>
#include <cstdio>
#include <ctime>

#include <QApplication>
#include <QTemporaryDir>

#include "core/Prompts.h"
#include "discovery/AddFolderCommand.h"
#include "gui/Form1.h"
#include "gui/ListView1.h"

namespace {

// Answers the two questions of the command; anything else it shows is a failure report.
class Answers : public quillore::Prompts {
public:
    Answers(QString extension, QString folder)
        : m_extension(std::move(extension)), m_folder(std::move(folder))
    {
    }
    int messages = 0;

    quillore::MessageBoxAnswer messageBox(const QString& text, quillore::MessageBoxStyle,
                                          const QString&) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        ++messages;
        return quillore::MessageBoxAnswer::Ok;
    }
    QString inputBox(const QString&, const QString&, const QString&) override
    {
        return m_extension;
    }
    QString openFileDialog(const quillore::FileDialogRequest&) override { return {}; }
    QString browseForFolder(const QString&, const QString&) override { return m_folder; }
    void openUrl(const QString&) override {}
    void openFolder(const QString&) override {}

private:
    QString m_extension;
    QString m_folder;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER EXTENSION\n", argv[0]);
        return 2;
    }
    QTemporaryDir settings;
    if (!settings.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The real window, not loaded: its list is what the commands fill.
    quillore::Form1 window;
    quillore::ListView1& list = window.jobList();
    list.addColumn(QStringLiteral("Files"));
    window.show();
    QApplication::processEvents();
    Answers answers(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[1]));
    quillore::setPrompts(&answers);

    const auto cpu = [] {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    };
    const double cpuStart = cpu();
    const auto start = std::chrono::steady_clock::now();
    quillore::addFolderCommand(list, window);
    QApplication::processEvents(); // the rows laid out and painted
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const double cpuSeconds = cpu() - cpuStart;

    quillore::setPrompts(nullptr);
    std::printf("%.3f %d %.3f\n", seconds, list.rowCount(), cpuSeconds);
    return answers.messages == 0 ? 0 : 1;
}
