/*
 * Tests the startup check that turns the program down when its Qt platform needs X11 or Wayland
 * and neither DISPLAY nor WAYLAND_DISPLAY is set. missingDisplayMessage returns empty text when
 * startup may go on, and otherwise returns a message naming both variables.
 * currentDisplayEnvironment collects the platform and those variables, and a -platform argument
 * wins over QT_QPA_PLATFORM. The last test starts the built program in a cleaned environment and
 * expects exit code 1 with the explanation on standard error.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "gui/DisplayCheck.h"
#include "support/QtPrinters.h"

using namespace quillore;

TEST(DisplayCheck, OnlyAWindowSystemThatNeedsAnAbsentDisplayIsTurnedDown)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows draws its windows without a display server";
#endif
    // An empty field means the variable is unset. A platform list that includes one needing no
    // display, such as offscreen, is accepted.
    const struct {
        const char* platform;
        const char* display;
        const char* wayland;
        bool turnedDown;
    } cases[] = {
        {"", "", "", true}, // Qt's default needs X11 or Wayland
        {"xcb", "", "", true},
        {"wayland;xcb", "", "", true},
        {"", ":0", "", false},
        {"", "", "wayland-0", false},
        {"offscreen", "", "", false},
        {"wayland;offscreen", "", "", false}, // Qt falls back to one that needs none
        {"vnc:size=800x600", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " / " + c.display + " / " + c.wayland);
        const QString message = missingDisplayMessage({c.platform, c.display, c.wayland});
        EXPECT_EQ(!message.isEmpty(), c.turnedDown);
        if (c.turnedDown) {
            EXPECT_TRUE(message.contains("needs a display"));
            EXPECT_TRUE(message.contains("DISPLAY") && message.contains("WAYLAND_DISPLAY"));
        }
    }
}

TEST(DisplayCheck, ThePlatformArgumentCountsOverTheEnvironment)
{
    // The variable is saved first and restored afterwards, so later tests see the environment
    // unchanged.
    const QByteArray before = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The array ends with a null entry like a real argv, and argc is 3.
    const char* argv[] = {"quillore", "-platform", "offscreen", nullptr};
    EXPECT_EQ(currentDisplayEnvironment(3, const_cast<char**>(argv)).platform, "offscreen");
    qputenv("QT_QPA_PLATFORM", before);
}

// The program itself, started where no window can open.
TEST(DisplayCheck, WithoutADisplayTheProgramSaysSoAndFails)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows draws its windows without a display server";
#endif
    const struct {
        const char* name;
        const char* platform; // empty: unset
        const char* display;  // empty: unset
        const char* says;
    } cases[] = {
        {"no display at all", "", "", "needs a display"},
        // A display that is named but not there: Qt's own abort would follow.
        {"an unreachable display", "xcb", ":93", "no display could be reached"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removes the host's display settings, so a desktop session running the tests cannot make
        // a display reachable.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        // An empty field leaves the variable unset.
        if (*c.platform)
            environment.insert("QT_QPA_PLATFORM", c.platform);
        if (*c.display)
            environment.insert("DISPLAY", c.display);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QUILLORE_WINDOW), {});
        // Waits up to 60 seconds for the program to exit on its own.
        ASSERT_TRUE(program.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(program.exitCode(), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
        // The text must be the program's own, and not the message Qt prints when its platform
        // plugin fails.
        EXPECT_FALSE(said.contains("Reinstalling")) << said.toStdString();
    }
}
