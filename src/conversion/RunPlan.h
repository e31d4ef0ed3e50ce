#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "conversion/Converter.h"

namespace quillore {

// The writes of one run, worked out before any is made, so that the run's documents never
// destroy each other:
// - a template that an earlier document of the run also writes is refused for the later
//   ones ("Report.doc" and "Report.rtf" both make "Report.dot");
// - a template that is itself another document of the run is refused, and that document
//   kept ("Orig.dot" bound for .dotx beside "Orig.dotx").
// The same document given twice is converted twice: it writes the same template.
class RunPlan {
public:
    // The documents of the run.
    explicit RunPlan(const QStringList& documents);

    // Sets the request's target (the path beside the document unless it names one) and, when
    // it may not be written, its refusal. Called in the run's order, before the request is
    // converted.
    void plan(ConversionRequest& request);

    // How a path is compared: absolute, cleaned, through links to the folders and files
    // that exist, without regard to case where the file system ignores it.
    static QString fileKey(const QString& path);

private:
    QString keyOfDocument(const QString& document) const;

    QHash<QString, QString> m_documents; // key -> the document's path as given
    QHash<QString, QString> m_keys;      // the document's path as given -> its key
    QHash<QString, QString> m_claimed;   // the template's key -> the document writing it
};

} // namespace quillore
