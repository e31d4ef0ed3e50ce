#pragma once

#include <functional>
#include <memory>

#include <QCursor>
#include <QWidget>

#include "core/MainWindowPort.h"

class QGroupBox;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace quillore {

// Where the error report says a failure of these procedures happened.
namespace location {
inline const char* const FormLoad = "in Tamsel2021/08/31.Form1.Form_Load ";
inline const char* const PushButton3 = "in Tamsel2021/08/31.Form1.PushButton3_Click ";
} // namespace location

class BatchRun;

// The exit status when no office program can be started at start-up: a launcher or a script
// sees that the program did not run. quillore-cli ends with the same status for the same
// reason.
inline constexpr int OfficeUnavailableExitStatus = 3;
class ListView1;

// The main window: the job list, the four list buttons, the save options, the start button
// and the progress bar. Its commands live in the subsystems; the handlers only hand over.
class Form1 : public QWidget, public MainWindowPort {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up sequence; runs while the window is still invisible.
    void Form_Load();
    void centerOnScreen();

    // MainWindowPort
    MousePointer mousePointer() const override { return m_mousePointer; }
    void setMousePointer(MousePointer state) override;
    bool option1Value() const override;
    void setProgressValue(int value) override;
    void setProgressText(const QString& text) override;
    QString progressText() const { return m_progressText; }

    ListView1& jobList() const { return *ListView1_; }
    // Whether the hand pointer image was loaded at start-up.
    bool hasHandPointer() const { return m_hasHandPointer; }
    bool RunInProgress() const;

    // Seams: what ends the process with an exit status (the window's close, 0, and the office
    // check, OfficeUnavailableExitStatus), and the random source of the home-page draw (a
    // number in [0, 1)).
    void setEndProcess(std::function<void(int exitStatus)> endProcess)
    {
        m_endProcess = std::move(endProcess);
    }
    void setRandomSource(std::function<double()> random) { m_random = std::move(random); }
    // Where a skin engine would plug in (see TestSeams.h). There is none: the skin's colours
    // are applied all the same.
    friend void setSkinLoader(Form1& window, std::function<void(const QString& skinPath)> loader);

    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton5_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplySkin();
    void RandomHomePageVisit();
    void loadHandPointer(const QString& path);
    void PushButton_MouseMove();
    void Form_MouseMove();
    void Frame1_MouseMove();

    ListView1* ListView1_ = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton5 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    std::unique_ptr<BatchRun> m_batchRun;
    MousePointer m_mousePointer = MousePointer::Default;
    QCursor m_handCursor;
    bool m_hasHandPointer = false;
    QString m_progressText;
    std::function<void(int)> m_endProcess;
    std::function<double()> m_random;
    std::function<void(const QString&)> m_skinLoader;
};

} // namespace quillore
