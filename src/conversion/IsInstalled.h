#pragma once

#include <functional>

#include <QString>

namespace quillore {

// The message shown when no instance of the office program can be created at start-up: for
// Word the classic five paragraphs, for LibreOffice the same shape with hints that fit it.
QString officeUnavailableMessage(const QString& product);

// Proves at start-up that an office instance can be created, and quits it again. When none
// can be, explains what to look at and calls endProcess (the window ends the process there,
// before it is ever shown). Every failure inside is ignored.
void CheckWordAvailable(const std::function<void()>& endProcess);

} // namespace quillore
