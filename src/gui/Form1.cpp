#include "gui/Form1.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include "conversion/BatchRun.h"
#include "core/AppTitle.h"
#include "core/ErrorTrap.h"
#include "core/Prompts.h"
#include "core/Settings.h"
#include "discovery/AddFolderCommand.h"
#include "discovery/SampleFiles.h"
#include "gui/ListView1.h"
#include "gui/OfficeCheckDialog.h"
#include "joblist/AddFilesByDialog.h"
#include "joblist/DragDrop.h"
#include "platform/AppError.h"
#include "platform/Processes.h"
#include "platform/ProgramFolder.h"

// The icons are compiled into this static library; the linker keeps them only when asked.
static void initQuilloreResources()
{
    Q_INIT_RESOURCE(quillore);
}

namespace quillore {

namespace {
// Design positions are in twips; 15 twips make a pixel.
QRect twips(int left, int top, int width, int height)
{
    return QRect(qRound(left / 15.0), qRound(top / 15.0), qRound(width / 15.0),
                 qRound(height / 15.0));
}

QFont arial(qreal points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// The bar shows its text exactly; QProgressBar's format would read "%" as a placeholder.
// QProgressBar repaints at once on a visible change of its value, before the text that goes
// with it is set; a batch of small documents would also paint twice per document. Value and
// text are therefore only recorded here and painted together by one scheduled paint, which
// the batch run's yield before each conversion delivers: what a conversion shows is always
// its own value and text, and a document costs one paint however often they change.
class TextProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    void setShownValue(int value)
    {
        if (value == this->value())
            return;
        setUpdatesEnabled(false); // no paint of the value alone
        setValue(value);
        setUpdatesEnabled(true); // schedules the paint
    }
    void setShownText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        update();
    }
    QString text() const override { return m_text; }

protected:
    // The style's bar (its groove and filled part, with gradients and rounded corners) costs
    // far more to draw than the text, and changes only with the value, which a batch of many
    // documents keeps for several of them: it is drawn once for each look and kept, and only
    // the text is drawn on it each time. It is drawn on the window's own plain colour, as it
    // would be on the screen, so that its edges look the same.
    void paintEvent(QPaintEvent*) override
    {
        QStyleOptionProgressBar option;
        initStyleOption(&option);
        const qreal ratio = devicePixelRatioF();
        const QWidget* window = parentWidget();
        const QColor beneath = window && window->autoFillBackground()
                                   ? window->palette().color(window->backgroundRole())
                                   : QColor(Qt::transparent);
        const Look look{option.progress,      option.state,   size(), ratio,
                        palette().cacheKey(), beneath.rgba(), style()};
        if (!(look == m_look) || m_bar.isNull()) {
            m_bar = QPixmap(size() * ratio);
            m_bar.setDevicePixelRatio(ratio);
            m_bar.fill(beneath);
            QPainter painter(&m_bar);
            // As a painter on the widget starts.
            painter.setPen(palette().color(foregroundRole()));
            painter.setBrush(palette().brush(backgroundRole()));
            painter.setFont(font());
            QStyleOptionProgressBar bare = option;
            bare.textVisible = false;
            style()->drawControl(QStyle::CE_ProgressBar, &bare, &painter, this);
            m_look = look;
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_bar);
        if (option.textVisible) {
            option.rect = style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, this);
            style()->drawControl(QStyle::CE_ProgressBarLabel, &option, &painter, this);
        }
    }

private:
    struct Look {
        int progress = -1;
        QStyle::State state;
        QSize size;
        qreal ratio = 0;
        qint64 palette = 0;
        QRgb beneath = 0;
        const QStyle* style = nullptr;
        bool operator==(const Look&) const = default;
    };

    QString m_text;
    QPixmap m_bar;
    Look m_look;
};

void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, widget->palette().color(QPalette::Base));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

Form1::Form1(QWidget* parent) : QWidget(parent), m_batchRun(std::make_unique<BatchRun>())
{
    initQuilloreResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(536, 396);
    setFont(arial(9));
    setBackground(this, Qt::white);
    setMouseTracking(true);

    ListView1_ = new ListView1(*this, this);
    ListView1_->setGeometry(twips(120, 120, 7800, 2535));
    ListView1_->setAttribute(Qt::WA_NoMousePropagation);

    const QFont buttonFont = arial(11.25);
    auto makeButton = [&](const char* name, const QString& caption, QRect geometry) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(geometry);
        button->setFont(buttonFont);
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, Qt::white);
        palette.setColor(QPalette::ButtonText, QApplication::palette().color(QPalette::ButtonText));
        button->setPalette(palette);
        button->setMouseTracking(true);
        button->setAttribute(Qt::WA_NoMousePropagation);
        button->installEventFilter(this);
        return button;
    };
    PushButton1 = makeButton("PushButton1", QStringLiteral("Add Word Doc File(s)"),
                             twips(120, 2750, 3840, 405));
    PushButton4 = makeButton("PushButton4", QStringLiteral("Add All Word Doc Files In Folder"),
                             twips(4080, 2750, 3840, 405));

    Frame1 = new QGroupBox(QStringLiteral("Save Options"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips(120, 3750, 7800, 1020));
    setBackground(Frame1, Qt::white);
    Frame1->setMouseTracking(true);
    Frame1->setAttribute(Qt::WA_NoMousePropagation);
    Frame1->installEventFilter(this);

    Option1 = new QRadioButton(QStringLiteral("Save As Dot"), Frame1);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option1->setGeometry(twips(240, 300, 1335, 255));
    Option2 = new QRadioButton(QStringLiteral("Save As Dotx (Word 2007 or higher)"), Frame1);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option2->setGeometry(twips(240, 650, 4335, 255));
    for (QRadioButton* option : {Option1, Option2}) {
        setBackground(option, Qt::white);
        option->setAutoFillBackground(false); // the frame's colour shows through
        // The options and the bar have no pointer rule: a move over them changes nothing.
        option->setAttribute(Qt::WA_NoMousePropagation);
    }
    Option1->setChecked(true);

    PushButton2 = makeButton("PushButton2", QStringLiteral("Start Saving As Dot"),
                             twips(120, 4890, 7800, 405));

    ProgressBar1 = new TextProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(twips(120, 5410, 7800, 405));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setAlignment(Qt::AlignCenter);
    ProgressBar1->setAttribute(Qt::WA_NoMousePropagation);
    setProgressText(QStringLiteral("Progress Bar"));

    PushButton3 =
        makeButton("PushButton3", QStringLiteral("Clear List"), twips(120, 3260, 3840, 405));
    PushButton5 = makeButton("PushButton5", QStringLiteral("Load Sample/Example Files"),
                             twips(4080, 3260, 3840, 405));

    QWidget* tabOrder[] = {ListView1_,  PushButton1,  PushButton4, Option1,     Option2,
                           PushButton2, ProgressBar1, Frame1,      PushButton3, PushButton5};
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    ListView1_->setFocus();

    ListView1_->setDropHandler(
        [this](const QStringList& paths) { addDroppedPaths(*ListView1_, paths); });

    connect(PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(PushButton5, &QPushButton::clicked, this, &Form1::PushButton5_Click);

    m_endProcess = [](int exitStatus) {
        // Ends at once, also in the middle of a run; the office workers and their folders
        // go first.
        runTerminationCleanupsNow();
        std::fflush(nullptr);
        std::_Exit(exitStatus);
    };
    m_random = [] { return QRandomGenerator::global()->generateDouble(); };
}

Form1::~Form1() = default;

void Form1::Form_Load()
{
    ErrorTrap trap(QString::fromLatin1(location::FormLoad));
    const QString sep = QDir::separator();

    trap.step(102, [&] { ApplySkin(); });
    const QString handPath = programFolder() + sep + QStringLiteral("HAND-M.CUR");
    if (trap.test(104, [&] { return PathExists(handPath); }))
        trap.step(106, [&] { loadHandPointer(handPath); });
    trap.step(108, [&] { RandomHomePageVisit(); });
    // A first start records the sample files; an empty record is tried once more.
    if (trap.test(108, [] { return GetSetting(SettingKey::Snapshot).isEmpty(); }))
        trap.run([] { RecordSampleList(); });
    if (trap.test(124, [] { return GetSetting(SettingKey::Snapshot).isEmpty(); }))
        trap.run([] { RecordSampleList(); });
    trap.step(126, [&] { setWindowTitle(QString::fromLatin1(ProductName)); });
    trap.run([&] { setWindowIcon(QIcon(QStringLiteral(":/icons/quillore.png"))); });
    trap.run([&] { setApplicationTitleFromProductName(); });
    trap.step(128, [&] { ListView1_->addColumn(QStringLiteral(" Word File(s)")); });
    trap.step(130, [&] { ListView1_->header()->resizeSection(0, qRound(7000 / 15.0)); });
    // Without an office program the check explains what to look at and ends the process
    // before the window shows.
    trap.step(132,
              [&] { CheckWordAvailable([this] { m_endProcess(OfficeUnavailableExitStatus); }); });
}

void Form1::centerOnScreen()
{
    QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    const QRect area = shown->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void Form1::ApplySkin()
{
    const QString sep = QDir::separator();
    const QString skinPath =
        programFolder() + sep + QStringLiteral("x") + sep + QStringLiteral("o.cjs");
    const QFileInfo skin(skinPath);
    if (!skin.isFile() || skin.isHidden())
        return;
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    setBackground(this, buttonFace);
    for (QWidget* control : {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(Option1),
                             static_cast<QWidget*>(Option2)})
        setBackground(control, buttonFace);
    if (m_skinLoader)
        m_skinLoader(skinPath); // as the program names it (Qt's own form has "/" only)
}

void Form1::RandomHomePageVisit()
{
    const int n = static_cast<int>(m_random() * 100) + 1;
    if (n == 7 && !homePageAddress().isEmpty())
        prompts().openUrl(homePageAddress());
}

void Form1::loadHandPointer(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(file.errorString(), errnum::PathNotFound);
    const QByteArray header = file.read(14);
    file.seek(0);
    QImageReader reader(&file);
    const QImage image = reader.read();
    if (image.isNull())
        throw AppError(QStringLiteral("Invalid picture: ") + reader.errorString());
    // A cursor file (type 2) keeps the hot spot in its first entry; Qt's reader drops it.
    QPoint hotSpot(-1, -1);
    if (header.size() == 14 && quint8(header[2]) == 2 && header[3] == 0)
        hotSpot = QPoint(quint8(header[10]) | quint8(header[11]) << 8,
                         quint8(header[12]) | quint8(header[13]) << 8);
    m_handCursor = QCursor(QPixmap::fromImage(image), hotSpot.x(), hotSpot.y());
    m_hasHandPointer = true;
}

void Form1::setMousePointer(MousePointer state)
{
    m_mousePointer = state;
    if (state == MousePointer::Hourglass)
        setCursor(Qt::WaitCursor);
    else if (state == MousePointer::Custom && m_hasHandPointer)
        setCursor(m_handCursor);
    else
        setCursor(Qt::ArrowCursor);
}

bool Form1::RunInProgress() const
{
    return m_batchRun->runInProgress();
}

bool Form1::option1Value() const
{
    return Option1->isChecked();
}

void Form1::setProgressValue(int value)
{
    static_cast<TextProgressBar*>(ProgressBar1)->setShownValue(value);
}

void Form1::setProgressText(const QString& text)
{
    m_progressText = text;
    static_cast<TextProgressBar*>(ProgressBar1)->setShownText(text);
}

void Form1::PushButton1_Click()
{
    addFilesByDialog(*ListView1_);
}

void Form1::PushButton2_Click()
{
    m_batchRun->PushButton2_Click(*ListView1_, *this);
}

void Form1::PushButton3_Click()
{
    ErrorTrap trap(QString::fromLatin1(location::PushButton3));
    trap.step(100, [&] { ListView1_->clearRows(); });
}

void Form1::PushButton4_Click()
{
    addFolderCommand(*ListView1_, *this);
}

void Form1::PushButton5_Click()
{
    loadSamplesCommand(*ListView1_);
}

// --- pointer feedback --------------------------------------------------------------------

void Form1::PushButton_MouseMove()
{
    if (m_mousePointer != MousePointer::Hourglass)
        setMousePointer(MousePointer::Custom);
}

void Form1::Form_MouseMove()
{
    if (m_mousePointer != MousePointer::Hourglass)
        setMousePointer(MousePointer::Default);
}

void Form1::Frame1_MouseMove()
{
    Form_MouseMove();
}

void Form1::mouseMoveEvent(QMouseEvent* event)
{
    Form_MouseMove();
    QWidget::mouseMoveEvent(event);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        if (watched == PushButton1 || watched == PushButton2 || watched == PushButton3 ||
            watched == PushButton4 || watched == PushButton5) {
            PushButton_MouseMove();
        } else if (watched == Frame1) {
            Frame1_MouseMove();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Nothing is saved at exit, and a command in progress must not run on.
    m_endProcess(0);
}

void setSkinLoader(Form1& window, std::function<void(const QString& skinPath)> loader)
{
    window.m_skinLoader = std::move(loader);
}

} // namespace quillore
