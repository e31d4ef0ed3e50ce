#pragma once

#include <QString>

namespace quillore {

// What decides whether the window can open at all: the window system Qt is asked for and the
// display variables.
struct DisplayEnvironment {
    QString platform;       // the -platform argument, else QT_QPA_PLATFORM; empty: Qt's default
    QString display;        // DISPLAY
    QString waylandDisplay; // WAYLAND_DISPLAY
};

// This process's arguments and environment.
DisplayEnvironment currentDisplayEnvironment(int argc, char** argv);

// Why the window cannot open here, in words for the user; empty when it can try. Only where
// windows need a display server (X11, Wayland); Windows and macOS always have their own.
QString missingDisplayMessage(const DisplayEnvironment& environment);

// While one lives, a display that Qt cannot open ends the program with a plain message and
// status 1, instead of Qt's abort and its advice to reinstall. Made just before QApplication,
// destroyed once it exists.
class DisplayFailureAnswer {
public:
    explicit DisplayFailureAnswer(const DisplayEnvironment& environment);
    ~DisplayFailureAnswer();
    DisplayFailureAnswer(const DisplayFailureAnswer&) = delete;
    DisplayFailureAnswer& operator=(const DisplayFailureAnswer&) = delete;
};

// Writes the message to standard error, prefixed with the program's name; returns the exit
// status the program then ends with (1).
int reportDisplayProblem(const QString& message);

} // namespace quillore
