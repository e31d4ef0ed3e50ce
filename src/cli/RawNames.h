#pragma once

#include <QList>
#include <QString>

namespace quillore::cli {

struct RawName {
    QString shown;   // the name with each byte that does not decode written as \xNN
    QString decoded; // what a lossy decoding makes of it (for matching extensions)
    bool folder = false;
};

// The entries of a folder whose names do not survive decoding into text and back: a file
// system that stores bytes can hold names that are not valid in its encoding. Empty where
// names are always text (Windows).
QList<RawName> undecodableNames(const QString& folder);

// True when a command-line argument's bytes are a valid name in the file system's encoding.
bool isDecodableArgument(const char* argument);

// The argument as it can be shown, undecodable bytes as \xNN.
QString shownArgument(const char* argument);

} // namespace quillore::cli
