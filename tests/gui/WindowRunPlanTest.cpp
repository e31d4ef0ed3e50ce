#include <QPushButton>
#include <QRadioButton>

#include "WindowFixture.h"
#include "conversion/DoItByFile.h"
#include "core/ErrorReport.h"

namespace quillore::test {
namespace {

class WindowRunPlan : public WindowTest {};

// The window's run plans its templates: a document whose template another document of the
// run writes first, or whose template is another document of the run, is reported by its
// converter at line 116, and the run goes on to "Done.".
TEST_F(WindowRunPlan, ClickingStartReportsWhatThePlanRefusesAndGoesOn)
{
    const QString doIt = QString::fromLatin1(location::DoItByFile);
    struct Case {
        const char* name;
        QStringList rows;
        const char* option;
        QStringList saved;
        QStringList reports;
    };
    const Case cases[] = {
        {"shared names",
         {"/d/Report.doc", "/d/Report.rtf"},
         "Option1",
         {"saveAs /d/Report.dot 1"},
         {errorReportText(doIt, 116,
                          "\"/d/Report.dot\" is also the template of \"/d/Report.doc\", "
                          "converted earlier in this run.")}},
        {"a source as target",
         {"/d/Orig.dot", "/d/Orig.dotx"},
         "Option2",
         {"saveAs /d/Orig.dotx 14"},
         {errorReportText(doIt, 116,
                          "Cannot write \"/d/Orig.dotx\": it is another document of this run, "
                          "which is never replaced.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWindow();
        for (const QString& row : c.rows)
            list().AddFileToList(row);
        control<QRadioButton>(c.option)->click();
        engine.calls.clear();
        prompts.calls.clear();
        control<QPushButton>("PushButton2")->click();

        QStringList saved;
        for (const QString& call : engine.callList())
            if (call.startsWith("saveAs "))
                saved << call;
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(prompts.errorReports(), c.reports);
        EXPECT_EQ(prompts.messages().last(), "Done.");
        EXPECT_EQ(list().rowCount(), c.rows.size());
    }
}

} // namespace
} // namespace quillore::test
