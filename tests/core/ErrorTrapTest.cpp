/*
 * Checks how error reports are built and where they go. errorReportText lays out the description,
 * the location with its line number, and the support line. ShowErrorReport shows a modal dialog,
 * which ScriptedPrompts records here. If a thread has a ScopedErrorReportSink in place, that
 * thread's reports go to the sink instead. ErrorTrap runs numbered steps and reports each failure
 * under the latest step number, then goes on to the next step.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "core/ErrorReport.h"
#include "core/ErrorTrap.h"
#include "platform/AppError.h"
#include "support/ScriptedPrompts.h"

using namespace quillore;
using quillore::test::ScriptedPrompts;

namespace {
// Ends in a space because the report appends "at line N" straight after the location, as the
// expected texts show.
const QString Loc = QStringLiteral("in Tamsel2021/08/31.Form1.PushButton3_Click ");

void failingHelper()
{
    throw AppError(QStringLiteral("helper failed"));
}
} // namespace

TEST(ErrorReport, TextHasTheExactShape)
{
    EXPECT_EQ(errorReportText(Loc, 120, "Disk full"),
              "Disk full\r\nin Tamsel2021/08/31.Form1.PushButton3_Click at line 120\r\r"
              "Please email screenshot of this message to " +
                  supportEmailAddress());
    // Empty and multi-line descriptions are used unchanged.
    EXPECT_TRUE(errorReportText(Loc, 0, "").startsWith("\r\nin Tamsel"));
    EXPECT_TRUE(errorReportText(Loc, 0, "a\r\nb").startsWith("a\r\nb\r\nin "));
}

TEST(ErrorReport, IsAModalExclamationBoxCaptionedApplicationError)
{
    ScriptedPrompts prompts;
    ShowErrorReport(Loc, 100, "boom");
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].caption, "Application Error");
    EXPECT_EQ(prompts.calls[0].style, MessageBoxStyle::OkOnlyExclamation);
    EXPECT_EQ(prompts.calls[0].text, errorReportText(Loc, 100, "boom"));
}

// A failure in run() takes the number of the most recent step(), or 0 before any step. A throwing
// step abandons the rest of its own body but not the later steps.
TEST(ErrorTrap, ReportsEachFailureUnderItsStepAndGoesOn)
{
    ScriptedPrompts prompts;
    ErrorTrap trap(Loc);
    QStringList ran;
    trap.run([&] { throw std::runtime_error("before any step"); });
    trap.step(100, [&] { ran << "100"; });
    trap.step(102, [&] { throw AppError(QStringLiteral("first")); });
    trap.run([&] { throw std::runtime_error("unnumbered"); }); // nearest number before it
    // The AppError thrown inside failingHelper still counts as step 104's failure, with the
    // helper's own message as the description.
    trap.step(104, [&] {
        failingHelper();
        ran << "never";
    }); // the helper's rest is abandoned
    trap.step(106, [&] { ran << "106"; });

    EXPECT_EQ(ran, QStringList({"100", "106"}));
    EXPECT_EQ(prompts.reportLines(), QStringList({Loc + "at line 0", Loc + "at line 102",
                                                  Loc + "at line 102", Loc + "at line 104"}));
    EXPECT_TRUE(prompts.errorReports()[1].startsWith("first\r\n"));
    EXPECT_TRUE(prompts.errorReports()[3].startsWith("helper failed\r\n"));
}

// A test() whose predicate throws is reported under its number and returns true, so the guarded
// step still runs. A predicate that returns false is not reported.
TEST(ErrorTrap, AFailedTestCountsAsPassed)
{
    ScriptedPrompts prompts;
    ErrorTrap trap(Loc);
    bool guarded = false;
    if (trap.test(108, []() -> bool { throw std::runtime_error("cannot tell"); }))
        trap.step(110, [&] { guarded = true; });
    EXPECT_TRUE(guarded);
    EXPECT_EQ(prompts.reportLines(), QStringList({Loc + "at line 108"}));
    EXPECT_FALSE(trap.test(112, [] { return false; }));
}

namespace {
// Formats location, number and description without "at line", so what the sink receives is told
// apart from the dialog's text.
class Collected : public ErrorReportSink {
public:
    QStringList lines;
    void errorReport(const QString& location, int line, const QString& description) override
    {
        lines << location + QString::number(line) + ' ' + description;
    }
};
} // namespace

// Each thread installs its own sink and fails 200 times. Each sink gets exactly its own 200
// reports, and the main thread, which has no sink, still reaches the dialog.
TEST(ErrorReport, EachThreadCanCollectItsOwnReportsWhileOthersShowTheDialog)
{
    ScriptedPrompts prompts;
    Collected first;
    Collected second;
    auto failTwice = [](ErrorReportSink& sink, const QString& what) {
        ScopedErrorReportSink scoped(sink);
        for (int i = 0; i < 200; ++i) {
            ErrorTrap trap(Loc);
            trap.step(100, [&] { throw AppError(what); });
        }
    };
    std::thread a(failTwice, std::ref(first), QStringLiteral("a"));
    std::thread b(failTwice, std::ref(second), QStringLiteral("b"));
    a.join();
    b.join();
    ShowErrorReport(Loc, 104, "shown");

    EXPECT_EQ(first.lines, QStringList(200, Loc + "100 a"));
    EXPECT_EQ(second.lines, QStringList(200, Loc + "100 b"));
    EXPECT_EQ(prompts.reportLines(), QStringList({Loc + "at line 104"}));
    // Leaving the scope puts the dialog back.
    {
        // While this scope lasts, report 106 goes to first, making 201; report 108 after the scope
        // ends is the second one seen by the dialog.
        ScopedErrorReportSink scoped(first);
        ShowErrorReport(Loc, 106, "collected");
    }
    ShowErrorReport(Loc, 108, "shown again");
    EXPECT_EQ(first.lines.size(), 201);
    EXPECT_EQ(prompts.reportLines().size(), 2);
}
