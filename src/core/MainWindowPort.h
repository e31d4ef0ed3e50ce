#pragma once

#include <QString>

namespace quillore {

// The window's pointer states, with their classic values.
enum class MousePointer : int {
    Default = 0,
    Arrow = 1,
    Hourglass = 11,
    Custom = 99,
};

// What the commands outside the shell may see of the main window: the window-wide
// pointer state, the save option and the progress bar.
class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;
    virtual MousePointer mousePointer() const = 0;
    virtual void setMousePointer(MousePointer state) = 0;
    virtual bool option1Value() const = 0;
    virtual void setProgressValue(int value) = 0;
    virtual void setProgressText(const QString& text) = 0;
};

} // namespace quillore
