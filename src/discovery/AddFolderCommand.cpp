#include "discovery/AddFolderCommand.h"

#include <QDir>
#include <QStringBuilder>

#include "core/AppTitle.h"
#include "core/ErrorTrap.h"
#include "core/PathHelpers.h"
#include "core/Prompts.h"
#include "core/Settings.h"
#include "discovery/FolderWalk.h"
#include "discovery/FoundFileFilters.h"

namespace quillore {

namespace {

const QString ExtensionPrompt =
    QStringLiteral("Enter file extension to load:\r\r"
                   "(* for all files, txt for all txt files, doc for all doc files, etc.)");
const QString FolderTitle = QStringLiteral("Please select folder:");

} // namespace

void addFolderCommand(JobList& list, MainWindowPort& window)
{
    ErrorTrap trap(QString::fromLatin1(location::PushButton4));
    const QString separator(QDir::separator());
    QString answer;
    QString chosen;
    QString lastFolder;

    trap.step(100, [&] {
        answer = prompts().inputBox(ExtensionPrompt, applicationTitle(),
                                    GetSetting(SettingKey::Extension, QStringLiteral("doc")));
        if (!answer.isEmpty())
            SaveSetting(SettingKey::Extension, answer);
    });
    if (trap.test(102, [&] { return answer.isEmpty(); }))
        return;

    trap.step(104, [&] {
        lastFolder = GetSetting(SettingKey::LastFolder);
        chosen = prompts().browseForFolder(FolderTitle, lastFolder);
    });
    if (trap.test(106, [&] { return chosen.isEmpty(); }))
        return;
    trap.step(333, [&] { lastFolder = chosen; });
    trap.step(334, [&] { SaveSetting(SettingKey::LastFolder, lastFolder); });

    // The hourglass is what the list's removal commands look at: they wait for the scan.
    trap.step(112, [&] { window.setMousePointer(MousePointer::Hourglass); });
    FolderWalk walk;
    QStringList folders;
    trap.step(114, [&] { folders = QStringList{chosen + separator}; });
    trap.step(116, [&] { walk.GetSubDirectories2016(folders, true); });

    // The loops keep their step numbers in comments: walking a list in memory cannot fail,
    // so they run outside the trap.
    const QString pattern = QStringLiteral("*.") + answer;
    for (const QString& entry : folders) { // step 118
        QString folder;
        std::vector<DirectoryEntry> files;
        trap.step(120, [&] {
            folder = entry;
            folder.chop(1);
        });
        // The walk read every folder once already: the files come from that listing, each
        // confirmed as an existing file with its attribute value there.
        trap.step(122, [&] { files = walk.filesInFolder(folder, pattern); });
        for (const DirectoryEntry& file : files) { // step 124
            if (trap.test(126, [&] { return isOfficeLockName(file.name); }))
                continue;
            QString path;
            trap.step(128, [&] { path = folder % separator % file.name; });
            if (trap.test(132, [&] { return isListableFile(file); }))
                trap.step(132, [&] { list.AddFileToList(NormalizePath(path)); });
        } // step 134
    }

    trap.step(136, [&] { window.setMousePointer(MousePointer::Default); });
}

} // namespace quillore
