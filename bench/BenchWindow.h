#pragma once

// What the window benchmarks share: the window as a command sees it, without a window.

#include "core/MainWindowPort.h"

namespace quillore::bench {

class BenchWindow : public MainWindowPort {
public:
    MousePointer mousePointer() const override { return m_pointer; }
    void setMousePointer(MousePointer state) override { m_pointer = state; }
    bool option1Value() const override { return false; }
    void setProgressValue(int) override {}
    void setProgressText(const QString&) override {}

private:
    MousePointer m_pointer = MousePointer::Default;
};

} // namespace quillore::bench
