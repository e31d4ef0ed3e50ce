/*
 * Tests CheckWordAvailable against a ScriptedEngine and a ScriptedPrompts that each test only
 * constructs. Because the checks read what these two objects recorded, CheckWordAvailable reaches
 * them without being handed them. The callback passed to CheckWordAvailable is the end action, and
 * the tests count or log its calls.
 */
#include <gtest/gtest.h>

#include "conversion/OfficeChecks.h"
#include "core/AppTitle.h"
#include "gui/OfficeCheckDialog.h"
#include "support/ScriptedEngine.h"
#include "support/ScriptedPrompts.h"

using namespace quillore;
using quillore::test::ScriptedEngine;
using quillore::test::ScriptedPrompts;

TEST(OfficeCheckDialog, CheckWordAvailableQuitsWhatItCreated)
{
    ScriptedPrompts prompts;
    ScriptedEngine engine;
    int ended = 0;
    // When the office program can be created, the check quits and releases it, and never ends the
    // process or prompts.
    CheckWordAvailable([&] { ++ended; });
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_EQ(engine.callList(), QStringList({"create", "quit", "release application"}));

    // A failing quit is ignored: start-up goes on without a word.
    engine.calls.clear();
    // A rejected quit is swallowed, with no prompt and no end.
    engine.failures["quit"] = "Call was rejected by callee";
    CheckWordAvailable([&] { ++ended; });
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(prompts.calls.empty());
}

TEST(OfficeCheckDialog, CheckWordAvailableExplainsForTheOfficeInUseAndEnds)
{
    const struct {
        std::string product;
        QStringList paragraphs;
    } cases[] = {
        {"Microsoft Word",
         {"Error 842001. A normal instance of Word could not be created.",
          "1. Please make sure Word is installed on this computer.",
          "2. Please open Word normally and make sure a blank document opens immediately without "
          "any interrupting window (such as an Word file recovery window).",
          "3. Please make sure that when you double-click on a DOC or DOCX file that Word opens "
          "normally without any interrupting messages.",
          "4. All versions of Word are supported by this software except for the rare Word "
          "Starter and Student editions."}},
        {"LibreOffice",
         {"Error 842001. A normal instance of LibreOffice could not be created.",
          "1. Please make sure LibreOffice Writer is installed on this computer where Quillore "
          "looks for it: soffice on the PATH, or in LibreOffice's usual install folder.",
          "2. Please open LibreOffice Writer normally and make sure a blank document opens "
          "immediately without any interrupting window (such as a document recovery window).",
          "3. Please run \"quillore-cli check\" in a terminal: it says which office program "
          "Quillore would use, its version, or why none can be started."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        ScriptedPrompts prompts;
        ScriptedEngine engine;
        engine.product = c.product;
        engine.failures["create"] = "Class not registered";
        QStringList order;
        prompts.messageAnswers = {MessageBoxAnswer::Ok};
        // The callback logs how many prompts had been shown when it ran. "end, after 1" proves the
        // explanation comes before the end.
        CheckWordAvailable([&] { order << "end, after " + QString::number(prompts.calls.size()); });
        EXPECT_EQ(order, QStringList({"end, after 1"}));
        ASSERT_EQ(prompts.calls.size(), 1u);
        EXPECT_EQ(prompts.calls[0].style, MessageBoxStyle::OkOnly);
        EXPECT_EQ(prompts.calls[0].caption, applicationTitle());
        // The message is compared paragraph by paragraph, split at blank lines, with text that
        // depends on which office product the engine reports.
        EXPECT_EQ(prompts.calls[0].text.split("\r\n\r\n"), c.paragraphs);
        // After the failed create, nothing else is called on the engine.
        EXPECT_EQ(engine.callList(), QStringList({"create"}));
    }
}
