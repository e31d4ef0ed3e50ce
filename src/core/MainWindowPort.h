#pragma once

#include <QString>

namespace quillore {

// The window's pointer state values.
namespace pointer {
inline constexpr int Default = 0;
inline constexpr int Arrow = 1;
inline constexpr int Hourglass = 11;
inline constexpr int Custom = 99;
} // namespace pointer

// What the commands outside the shell may see of the main window: the window-wide
// pointer state, the save option and the progress bar.
class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;
    virtual int mousePointer() const = 0;
    virtual void setMousePointer(int state) = 0;
    virtual bool option1Value() const = 0;
    virtual void setProgressValue(int value) = 0;
    virtual void setProgressText(const QString& text) = 0;
};

} // namespace quillore
