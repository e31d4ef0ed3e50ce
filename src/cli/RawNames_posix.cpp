/*
 * Finds the entries whose byte names do not survive Qt's file-name decoding, and shows such names
 * readably. A name counts as undecodable when decoding it and encoding it back with QFile does not
 * give the same bytes. shown writes each valid UTF-8 sequence as text and each other byte as \xNN.
 */
#include "cli/RawNames.h"

#include <cstring>

#include <dirent.h>

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

namespace quillore::cli {

namespace {

bool roundTrips(const QByteArray& bytes)
{
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

// Valid UTF-8 runs as they are, every other byte as \xNN.
QString shown(const QByteArray& bytes)
{
    QString result;
    qsizetype i = 0;
    while (i < bytes.size()) {
        // The longest prefix from i that decodes cleanly, one sequence at a time.
        qsizetype j = i + 1;
        bool decoded = false;
        for (; j <= bytes.size() && j <= i + 4; ++j) {
            const QByteArray part = bytes.mid(i, j - i);
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder(part);
            if (!decoder.hasError() && !text.contains(QChar::ReplacementCharacter)) {
                result += text;
                decoded = true;
                break;
            }
        }
        if (decoded) {
            i = j;
        } else {
            // Two lowercase hex digits, e.g. 0xFF gives "\xff".
            result += QStringLiteral("\\x%1").arg(static_cast<unsigned char>(bytes[i]), 2, 16,
                                                  QLatin1Char('0'));
            ++i;
        }
    }
    return result;
}

} // namespace

QList<RawName> undecodableNames(const QString& folder)
{
    QList<RawName> found;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // All-ASCII names always round-trip, so they skip the decoding test.
        bool ascii = true;
        for (const char c : name)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii || roundTrips(name))
            continue;
        // Counted as a folder only when d_type says DT_DIR, so a file system that reports
        // DT_UNKNOWN makes every such entry a file.
        found.append({shown(name), QFile::decodeName(name), entry->d_type == DT_DIR});
    }
    ::closedir(dir);
    return found;
}

bool isDecodableArgument(const char* argument)
{
    return roundTrips(QByteArray(argument));
}

QString shownArgument(const char* argument)
{
    return shown(QByteArray(argument));
}

} // namespace quillore::cli
