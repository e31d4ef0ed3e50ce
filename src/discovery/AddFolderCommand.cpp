#include "discovery/AddFolderCommand.h"

#include "core/AppTitle.h"
#include "core/ErrorTrap.h"
#include "core/Prompts.h"
#include "core/Settings.h"
#include "discovery/TreeSearch.h"

namespace quillore {

namespace {

const QString ExtensionPrompt =
    QStringLiteral("Enter file extension to load:\r\r"
                   "(* for all files, txt for all txt files, doc for all doc files, etc.)");
const QString FolderTitle = QStringLiteral("Please select folder:");

// The search runs its steps through the command's trap: a failure is reported under the
// command's location and the step's number, and the search goes on with the next step.
class Search : public TreeSearch {
public:
    Search(ErrorTrap& trap, JobList& list) : m_trap(trap), m_list(list) {}

protected:
    void step(int number, StepBody body) override { m_trap.step(number, body); }
    void found(const QString& path, const DirectoryEntry&) override { m_list.AddFileToList(path); }

private:
    ErrorTrap& m_trap;
    JobList& m_list;
};

} // namespace

void addFolderCommand(JobList& list, MainWindowPort& window)
{
    ErrorTrap trap(QString::fromLatin1(location::PushButton4));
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
    Search search(trap, list);
    search.run(chosen, {QStringLiteral("*.") + answer});
    trap.step(136, [&] { window.setMousePointer(MousePointer::Default); });
}

} // namespace quillore
