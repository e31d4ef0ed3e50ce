#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QStringList>

#include "conversion/OfficeAutomation.h"

namespace quillore::test {

// An office program that records every call, in order, as one text each:
//   "create", "getRunning", "name", "version", "open <path>", "saveAs <path> <format number>",
//   "quit", "release document", "release application".
// A call fails with a chosen description when failures holds its operation ("open"), or,
// taking precedence, the operation with its argument ("open /d/a.doc").
class ScriptedEngine : public OfficeEngine {
public:
    ScriptedEngine(); // installs itself as the program's office engine
    ~ScriptedEngine() override;

    std::map<std::string, std::string> failures;
    // The instance already running for this user, answering with this name; none when empty.
    std::optional<std::string> runningName;
    std::string product = "Microsoft Word";
    std::string productVersion = "16.0";
    // Runs inside saveAs after it was recorded (write a file, post an event...).
    std::function<void(const std::string& path, TemplateFormat format)> onSaveAs;

    std::vector<std::string> calls;
    QStringList callList() const;

    std::unique_ptr<OfficeApplication> create() override;
    std::unique_ptr<OfficeApplication> getRunning() override;
    std::string productName() const override { return product; }

    // Records the call and throws OfficeError when it is to fail.
    void record(const std::string& operation, const std::string& argument = {});

private:
    OfficeEngine* m_previous = nullptr;
};

} // namespace quillore::test
