#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "TestSeams.h"
#include "gui/Form1.h"
#include "gui/ListView1.h"
#include "platform/AppError.h"
#include "platform/ProgramFolder.h"
#include "support/ScriptedEngine.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

namespace quillore::test {

// A fresh Form1 over an empty temporary program folder, with the process exits recorded.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearSettings();
        ASSERT_TRUE(folder.isValid());
        // As the program finds its own folder: in this system's form.
        setProgramFolder(quillore::test::native(folder.path()));
        makeWindow();
    }
    void TearDown() override
    {
        form.reset();
        setProgramFolder(QString());
    }

    void makeWindow()
    {
        form = std::make_unique<Form1>();
        form->setEndProcess([this](int status) { exitStatuses << status; });
        form->setRandomSource([] { return 0.5; });
    }

    ListView1& list() { return form->jobList(); }

    template <class T> T* control(const char* name)
    {
        return form->findChild<T*>(QString::fromLatin1(name));
    }

    static void sendMouse(QWidget* target, QEvent::Type type, QPoint pos,
                          Qt::MouseButtons buttons = Qt::NoButton,
                          Qt::MouseButton button = Qt::NoButton)
    {
        QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    QTemporaryDir folder;
    ScriptedPrompts prompts;
    ScriptedEngine engine; // the start-up check asks it; no office program is started
    std::unique_ptr<Form1> form;
    QList<int> exitStatuses; // one for each time the window ended the process
};

} // namespace quillore::test
