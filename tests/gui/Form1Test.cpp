/*
 * Drives the main window through the WindowTest fixture: each case prepares files in the fixture's
 * folder or swaps in a skin loader, random source or engine failure, then calls Form_Load and
 * checks widgets, palette, pointer, settings, exit statuses and the calls recorded by the scripted
 * prompts and engine. Form1Window is only an alias so the cases are grouped under the window's
 * name. Within a test the fixture's form, prompts, engine, folder and exitStatuses are shared
 * state, so an expectation such as prompts.calls being empty holds only if nothing earlier in the
 * same test showed a prompt.
 */
#include "gui/WindowFixture.h"

#include <QDir>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include "core/AppTitle.h"
#include "core/Settings.h"
#include "discovery/SampleFiles.h"

using namespace quillore;
using namespace quillore::test;

using Form1Window = WindowTest;

TEST_F(Form1Window, ShowsEveryControlWithItsCaptionAndPlace)
{
    form->Form_Load();
    EXPECT_EQ(form->windowTitle(), "Quillore");
    // The window is fixed at 536 by 396 pixels, and every geometry below is twips divided by 15: a
    // left edge of 8 pixels stands for 120 twips.
    EXPECT_EQ(form->size(), QSize(536, 396));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()); // fixed size
    // A fixed window keeps its minimize button but has no maximize button.
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);

    struct Expected {
        const char* name;
        QString caption;
        QRect geometry; // pixels, from twips / 15
    };
    const Expected buttons[] = {
        {"PushButton1", "Add Word Doc File(s)", {8, 183, 256, 27}},
        {"PushButton4", "Add All Word Doc Files In Folder", {272, 183, 256, 27}},
        {"PushButton2", "Start Saving As Dot", {8, 326, 520, 27}},
        {"PushButton3", "Clear List", {8, 217, 256, 27}},
        {"PushButton5", "Load Sample/Example Files", {272, 217, 256, 27}},
    };
    // Every button must use the same bold 11.25 point Arial, which is larger than the form's own 9
    // point font checked further down.
    for (const Expected& e : buttons) {
        auto* button = control<QPushButton>(e.name);
        ASSERT_NE(button, nullptr) << e.name;
        EXPECT_EQ(button->text(), e.caption);
        EXPECT_EQ(button->geometry(), e.geometry) << e.name;
        EXPECT_EQ(button->font().family(), "Arial");
        EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 11.25);
        EXPECT_TRUE(button->font().bold());
    }
    auto* frame = control<QGroupBox>("Frame1");
    auto* option1 = control<QRadioButton>("Option1");
    auto* option2 = control<QRadioButton>("Option2");
    auto* bar = control<QProgressBar>("ProgressBar1");
    ASSERT_TRUE(frame && option1 && option2 && bar);
    EXPECT_EQ(frame->title(), "Save Options");
    EXPECT_EQ(frame->geometry(), QRect(8, 250, 520, 68));
    EXPECT_EQ(option1->text(), "Save As Dot");
    // QWidget::geometry is in parent coordinates, so these small offsets are read against the
    // widget each option sits in, not against the form.
    EXPECT_EQ(option1->geometry(), QRect(16, 20, 89, 17));
    EXPECT_EQ(option2->text(), "Save As Dotx (Word 2007 or higher)");
    EXPECT_EQ(option2->geometry(), QRect(16, 43, 289, 17));
    EXPECT_TRUE(option1->isChecked());
    EXPECT_EQ(bar->geometry(), QRect(8, 361, 520, 27));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_TRUE(bar->isTextVisible());
    // The bar's visible text is a fixed caption instead of a percentage, while its range stays 0
    // to 100.
    EXPECT_EQ(bar->text(), "Progress Bar");
    EXPECT_EQ(form->font().family(), "Arial");
    EXPECT_EQ(form->font().pointSize(), 9);
    EXPECT_TRUE(form->font().bold());
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::white));

    EXPECT_EQ(list().geometry(), QRect(8, 8, 520, 169));
    EXPECT_EQ(list().toolTip(), "Drag and drop files here. Double-click item to remove it. "
                                "Move | line to right and out of window to reveal full names.");
    EXPECT_EQ(list().columnCount(), 1);
    EXPECT_EQ(list().headerItem()->text(0), " Word File(s)");
    // The single header section is 467 pixels wide inside a list that is 520 pixels wide.
    EXPECT_EQ(list().header()->sectionSize(0), 467);
    EXPECT_EQ(list().rowCount(), 0);

    // Tab order: list, Add files, Add folder, the two options, Start, ...
    const QStringList named = {"ListView1", "PushButton1", "PushButton4", "Option1",
                               "Option2",   "PushButton2", "PushButton3", "PushButton5"};
    // Walks the focus chain once around, starting and ending at the list, and keeps only the first
    // visit of each named control.
    QStringList order;
    QWidget* w = &list();
    do {
        if (named.contains(w->objectName()) && !order.contains(w->objectName()))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != &list());
    // Only the first six are compared, so where Clear List and Load Sample sit in the chain is
    // left unchecked.
    order = order.mid(0, 6);
    EXPECT_EQ(order, QStringList({"ListView1", "PushButton1", "PushButton4", "Option1", "Option2",
                                  "PushButton2"}));
    EXPECT_TRUE(prompts.calls.empty()); // a normal start shows nothing
}

TEST_F(Form1Window, ArialResolvesToAMetricCompatibleFont)
{
#ifdef _WIN32
    // Off Windows, QFontInfo reports the font actually matched for the form, which must be Arial
    // or its Liberation Sans twin for the pixel geometries to hold.
    GTEST_SKIP() << "Windows has Arial itself (Wine has neither it nor fontconfig's twins)";
#endif
    // fonts-liberation provides Arial's metric twin; without it the layout would shift.
    const QFontInfo info(form->font());
    EXPECT_TRUE(info.family() == "Arial" || info.family().startsWith("Liberation Sans"))
        << info.family().toStdString();
}

TEST_F(Form1Window, StartUpGoesOnAfterAFailingSkinAndAnUnreadablePointer)
{
    // Both start-up steps get bad input: a skin file whose loader throws, and a pointer file
    // holding text instead of a cursor.
    writeFile(folder.path() + "/x/o.cjs", "skin");
    writeFile(folder.path() + "/HAND-M.CUR", "not a cursor");
    QStringList loaded;
    setSkinLoader(*form, [&](const QString& path) {
        loaded << path;
        throw AppError(QStringLiteral("Skin could not be loaded"));
    });
    // The title is set to something else first, so the final check proves Form_Load sets it again
    // after both failures.
    setApplicationTitle("old");
    form->Form_Load();

    const QString loc = "in Tamsel2021/08/31.Form1.Form_Load ";
    // Two failures give two reports, and the first report's text shows the skin failure comes
    // before the pointer failure.
    EXPECT_EQ(prompts.reportLines(), QStringList({loc + "at line 102", loc + "at line 106"}));
    EXPECT_TRUE(prompts.errorReports()[0].startsWith("Skin could not be loaded\r\n"));
    // The loader is called exactly once, with the skin path written in native separators.
    EXPECT_EQ(loaded, QStringList({QDir::toNativeSeparators(folder.path() + "/x/o.cjs")}));
    // The colours changed before the failure stay; the later steps still ran.
    const QColor face = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(form->palette().color(QPalette::Window), face);
    EXPECT_EQ(control<QGroupBox>("Frame1")->palette().color(QPalette::Window), face);
    EXPECT_FALSE(form->hasHandPointer());
    EXPECT_EQ(form->windowTitle(), "Quillore");
    EXPECT_EQ(applicationTitle(), "Quillore");
    EXPECT_EQ(list().headerItem()->text(0), " Word File(s)");
}

TEST_F(Form1Window, NoSkinKeepsTheWindowWhite)
{
    // A directory at the skin path must not count as a skin, so the loader is never called and
    // both the window and the options keep the white background.
    QDir(folder.path()).mkpath("x/o.cjs"); // a folder of that name is no skin file
    bool called = false;
    setSkinLoader(*form, [&](const QString&) { called = true; });
    form->Form_Load();
    EXPECT_FALSE(called);
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(control<QRadioButton>("Option1")->palette().color(QPalette::Window),
              QColor(Qt::white));
}

TEST_F(Form1Window, OnlyTheDrawOfSevenOpensTheHomePage)
{
    // The built-in address is saved here and restored at the end, so later tests see it unchanged.
    const QString built = homePageAddress();
    auto opened = [&] {
        QStringList urls;
        for (const auto& call : prompts.calls)
            if (call.kind == PromptCall::OpenUrl)
                urls << call.text;
        return urls;
    };
    // A draw in [0, 1) becomes a number from 1 to 100; only 7 visits the page.
    setHomePageAddress("https://orvane.example/quillore");
    // Form_Load runs once per draw on the same form, so each run decides on its own whether to
    // open the page. The results fit the draw being scaled by 100, truncated and raised by one:
    // 0.06 and 0.0699 both give 7, while 0.05 gives 6 and 0.07 gives 8.
    for (double r : {0.0, 0.05, 0.06, 0.0699, 0.07, 0.999}) {
        form->setRandomSource([r] { return r; });
        form->Form_Load();
    }
    EXPECT_EQ(opened(), QStringList({"https://orvane.example/quillore",
                                     "https://orvane.example/quillore"})); // 0.06 and 0.0699

    // With no address there is nothing to open, whatever the draw.
    prompts.calls.clear();
    // An empty address must stop the page from opening, even with a draw that would otherwise give
    // 7.
    setHomePageAddress(QString());
    form->setRandomSource([] { return 0.06; });
    form->Form_Load();
    EXPECT_TRUE(opened().isEmpty());
    setHomePageAddress(built);
}

TEST_F(Form1Window, ButtonsShowTheHandButTheHourglassSurvivesEveryHover)
{
    // The real cursor file is copied next to the program's files so Form_Load can load the hand
    // pointer.
    QFile::copy(QStringLiteral(QUILLORE_SOURCE_DIR "/resources/HAND-M.CUR"),
                folder.path() + "/HAND-M.CUR");
    form->Form_Load();
    EXPECT_TRUE(form->hasHandPointer());
    form->show();

    auto* button = control<QPushButton>("PushButton4");
    auto* frame = control<QGroupBox>("Frame1");
    auto* option = control<QRadioButton>("Option2");
    const QPoint inside(5, 5);

    sendMouse(button, QEvent::MouseMove, inside);
    EXPECT_EQ(form->mousePointer(), MousePointer::Custom);
    EXPECT_EQ(form->cursor().shape(), Qt::BitmapCursor);
    // Option2 has no hover handler, so the pointer keeps whatever the last hover set. Each reset
    // below is preceded by another button hover, so that each reset shows up as a change.
    sendMouse(option, QEvent::MouseMove, inside); // no handler: state unchanged
    EXPECT_EQ(form->mousePointer(), MousePointer::Custom);
    sendMouse(frame, QEvent::MouseMove, inside);
    EXPECT_EQ(form->mousePointer(), MousePointer::Default);
    sendMouse(button, QEvent::MouseMove, inside);
    sendMouse(form.get(), QEvent::MouseMove, QPoint(530, 390)); // the background
    EXPECT_EQ(form->mousePointer(), MousePointer::Default);
    sendMouse(button, QEvent::MouseMove, inside);
    sendMouse(list().viewport(), QEvent::MouseMove, inside);
    EXPECT_EQ(form->mousePointer(), MousePointer::Default);

    // Once the hourglass is set, hovering over buttons, the frame, the background or the list
    // leaves the state and the Qt wait cursor in place.
    form->setMousePointer(MousePointer::Hourglass);
    for (QWidget* target : {static_cast<QWidget*>(button), static_cast<QWidget*>(frame),
                            static_cast<QWidget*>(form.get()), list().viewport()})
        sendMouse(target, QEvent::MouseMove, inside);
    EXPECT_EQ(form->mousePointer(), MousePointer::Hourglass);
    EXPECT_EQ(form->cursor().shape(), Qt::WaitCursor);
}

TEST_F(Form1Window, WithoutTheHandFileTheButtonsShowTheArrow)
{
    form->Form_Load();
    EXPECT_FALSE(form->hasHandPointer());
    // Without the file the state still becomes Custom, but the shape that is shown falls back to
    // the arrow.
    sendMouse(control<QPushButton>("PushButton1"), QEvent::MouseMove, QPoint(3, 3));
    EXPECT_EQ(form->mousePointer(), MousePointer::Custom);
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Form1Window, ClosingEndsTheProcess)
{
    form->Form_Load();
    form->show();
    form->close();
    // exitStatuses collects every end-of-process request, so closing must give exactly one
    // request, with status 0.
    EXPECT_EQ(exitStatuses, QList<int>({0}));
}

namespace {

// Records what the bar paints: its value and text at each of its paint events.
class PaintRecorder : public QObject {
public:
    // Filters the bar's own events from construction on, and the test keeps it on the stack for as
    // long as the bar is painted.
    explicit PaintRecorder(QProgressBar* bar) : m_bar(bar) { bar->installEventFilter(this); }
    QStringList paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Records value and text as they are at paint time, for example "50 Processing: one.rtf".
        // Returning false lets the paint go ahead.
        if (watched == m_bar && event->type() == QEvent::Paint)
            paints << QStringLiteral("%1 %2").arg(m_bar->value()).arg(m_bar->text());
        return false;
    }

private:
    QProgressBar* m_bar;
};

// Two pictures of a bar look the same: every colour within the rounding of a blend.
bool sameLook(const QImage& a, const QImage& b)
{
    // A null grab or a size mismatch counts as different before any pixel is read.
    if (a.isNull() || a.size() != b.size())
        return false;
    // Both images are converted to ARGB32 so that pixel() gives comparable 0xAARRGGBB values
    // whatever format the grab produced.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            // Each of the blue, green, red and alpha bytes may differ by at most 2. For example,
            // red 0x82 against 0x80 passes, while 0x83 against 0x80 fails.
            for (int shift : {0, 8, 16, 24})
                if (std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)) > 2)
                    return false;
        }
    return true;
}

} // namespace

// With n documents the bar shows 100 times k divided by n while the k-th converts, for example 25,
// 50, 75 and 100 for four files. onSaveAs runs at the start of each conversion and captures three
// things: the last recorded paint, the bar's area on screen, and a reference bar.
TEST_F(Form1Window, EachConversionStartsWithItsValueAndTextPaintedOnTheBar)
{
    const struct {
        QStringList names;
        QStringList shown; // what the bar shows while each document converts
    } cases[] = {
        {{"one.rtf"}, {"100 Processing: one.rtf"}},
        {{"one.rtf", "two.rtf"}, {"50 Processing: one.rtf", "100 Processing: two.rtf"}},
        {{"a.rtf", "b.rtf", "c.rtf", "d.rtf"},
         {"25 Processing: a.rtf", "50 Processing: b.rtf", "75 Processing: c.rtf",
          "100 Processing: d.rtf"}},
    };
    form->Form_Load();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* bar = control<QProgressBar>("ProgressBar1");
    PaintRecorder recorder(bar);
    // The bar as it is on the screen.
    auto onScreen = [&] {
        return form->screen()
            ->grabWindow(form->winId(), bar->x(), bar->y(), bar->width(), bar->height())
            .toImage();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.join(' ').toStdString());
        list().clearRows();
        for (const QString& name : c.names)
            list().AddFileToList(native(writeFile(folder.path() + "/docs/" + name, "{\\rtf1 x}")));
        // Lets the list and the window paint before the run starts, so the recorder's last entry
        // comes from the run itself.
        QCoreApplication::processEvents();
        QStringList lastPaintAtStart;
        QList<QImage> screenAtStart, screenExpected;
        engine.onSaveAs = [&](const std::string&, TemplateFormat) {
            // QList::value gives an empty string when nothing has been painted yet, so a bar that
            // was never painted fails the comparison instead of reading out of range.
            lastPaintAtStart << recorder.paints.value(recorder.paints.size() - 1);
            screenAtStart << onScreen();
            // What Qt's own bar looks like with the value and text the bar holds now, on the
            // window's white (drawn aside, the screen left as it is).
            QProgressBar plain(form.get());
            plain.setGeometry(bar->geometry());
            plain.setRange(0, 100);
            plain.setAlignment(bar->alignment());
            plain.setValue(bar->value());
            plain.setFormat(bar->text());
            QImage expected(bar->size(), QImage::Format_RGB32);
            expected.fill(Qt::white);
            // The grab is drawn over white because the real bar is seen against the window's white
            // background.
            QPainter(&expected).drawPixmap(0, 0, plain.grab());
            screenExpected << expected;
        };
        control<QPushButton>("PushButton2")->click();

        EXPECT_EQ(lastPaintAtStart, c.shown);
        ASSERT_EQ(screenAtStart.size(), c.names.size());
        for (qsizetype i = 0; i < screenAtStart.size(); ++i) {
            EXPECT_FALSE(screenAtStart[i].isNull());
            EXPECT_TRUE(sameLook(screenAtStart[i], screenExpected[i]))
                << "document " << i + 1 << ": the screen shows another bar than its own";
            // Each capture must also differ from the one before it, so a screen that was never
            // repainted fails even though it matched the previous reference.
            if (i > 0) {
                EXPECT_FALSE(sameLook(screenAtStart[i], screenAtStart[i - 1]))
                    << "document " << i + 1 << ": the screen still shows the one before";
            }
        }
        EXPECT_EQ(prompts.messages().value(prompts.messages().size() - 1), "Done.");
    }
    // After the run the bar is back at its start, on the screen too.
    QCoreApplication::processEvents();
    // Once events are processed after the run, the last paint shows the reset value 0 and the
    // original caption.
    EXPECT_EQ(recorder.paints.value(recorder.paints.size() - 1), "0 Progress Bar");
}

TEST_F(Form1Window, ProgressTextIsShownAsIs)
{
    // QProgressBar's format replaces %p with the percentage, so this text comes through literally
    // only if setProgressText keeps it from being read as a format.
    form->setProgressText("Processing: 100%p done.doc");
    EXPECT_EQ(control<QProgressBar>("ProgressBar1")->text(), "Processing: 100%p done.doc");
}

TEST_F(Form1Window, TheHandPointerKeepsTheHotSpotOfItsCursorFile)
{
    QFile::copy(QStringLiteral(QUILLORE_SOURCE_DIR "/resources/HAND-M.CUR"),
                folder.path() + "/HAND-M.CUR");
    form->Form_Load();
    form->setMousePointer(MousePointer::Custom);
    // The hot spot must be the one stored in the cursor file, and the window icon must have loaded
    // with at least one size.
    EXPECT_EQ(form->cursor().hotSpot(), QPoint(11, 1));
    EXPECT_FALSE(form->windowIcon().availableSizes().isEmpty());
}

TEST_F(Form1Window, FirstStartRecordsTheSamplesAndLaterStartsKeepTheRecord)
{
    // On the first start a sample file exists, and the scrambled Snapshot setting must decode to a
    // path ending in that file's name.
    writeFile(folder.path() + "/Samples/Letter.doc");
    form->Form_Load();
    const QString recorded = GetSetting(SettingKey::Snapshot);
    EXPECT_FALSE(recorded.isEmpty());
    EXPECT_TRUE(UnscrambleText(recorded, "quintral").endsWith("Letter.doc"));

    writeFile(folder.path() + "/Samples/Memo.doc");
    // A fresh window after another sample is added must leave the record unchanged and show no
    // prompt.
    makeWindow();
    form->Form_Load();
    EXPECT_EQ(GetSetting(SettingKey::Snapshot), recorded);
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(Form1Window, WithoutAnOfficeProgramStartUpExplainsAndEndsTheProcessWithAFailure)
{
    // A failing create stands for a machine without an office program. The process ends with a
    // non-zero status, and the explanation goes out as a message, not as an error report.
    engine.failures["create"] = "Class not registered";
    form->Form_Load();
    // A launcher sees that the program did not run.
    EXPECT_EQ(exitStatuses, QList<int>({OfficeUnavailableExitStatus}));
    EXPECT_NE(OfficeUnavailableExitStatus, 0);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith(
        "Error 842001. A normal instance of Word could not be created.\r\n\r\n"));
    EXPECT_TRUE(prompts.errorReports().isEmpty());
}

TEST_F(Form1Window, WithAnOfficeProgramStartUpCreatesAndQuitsOneInstance)
{
    form->Form_Load();
    EXPECT_TRUE(exitStatuses.isEmpty());
    // A successful check creates exactly one instance, then quits it and releases it.
    EXPECT_EQ(engine.callList(), QStringList({"create", "quit", "release application"}));
}
