#pragma once

#include <QByteArray>
#include <QString>

namespace quillore::test {

// What a written template holds, read from its bytes.
struct TemplateContent {
    QString error;           // why the file is not the expected kind; empty when it is
    QString mainContentType; // .dotx: the content type of /word/document.xml
    QByteArray text; // .dot: the WordDocument stream; .dotx: word/document.xml without markup
    // True when the text holds the phrase (as UTF-8, Latin-1 or UTF-16LE).
    bool contains(const QString& phrase) const;
};

// A Word 97-2003 template: a compound file whose WordDocument stream begins with a FIB
// (wIdent 0xA5EC) that has fDot set.
TemplateContent readDotTemplate(const QString& path);

// A Word 2007+ template: a zip package whose [Content_Types].xml gives the main part the
// template content type.
TemplateContent readDotxTemplate(const QString& path);

inline const char* const DotxMainContentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";

// The SHA-256 of a file's bytes (empty when it cannot be read).
QByteArray fileHash(const QString& path);

} // namespace quillore::test
