#pragma once

// What both ways of running LibreOffice (a process per document, the workers over UNO) say and
// do alike around one conversion: the names of its template filters, the checks before it
// writes, the failure texts a user reads, and how a written template is put in place.

#include <chrono>

#include <QString>
#include <QStringList>

#include "conversion/OfficeAutomation.h"

namespace quillore {

[[noreturn]] void failOffice(const QString& description);

// "300 seconds", "1500 milliseconds".
QString describeDuration(std::chrono::milliseconds limit);

// LibreOffice's export filter for the format, and the extension it writes.
QString exportFilterName(TemplateFormat format);
QString templateExtension(TemplateFormat format);

// The checks before anything is written for the target (an absolute path): its folder
// exists and it is not itself a folder. Throws OfficeError.
void checkTargetPlace(const QString& target);

// Where the target is the document itself (the same path, a link, a hard link): true when the
// document already is a template of the format, so that it is kept as it is; throws
// OfficeError when it is not, since a document is never replaced. False otherwise.
bool keepsItsOwnTemplate(const QString& document, const QString& target, TemplateFormat format);

// Puts the file the office wrote in place at the target by the rules every template follows
// (no link followed, a read-only one refused, the owner kept, never a part of one), and
// removes it. Throws OfficeError naming the template.
void commitTemplate(const QString& written, const QString& target, const QString& document);

// Lock files LibreOffice leaves beside a file it wrote when it is killed in the middle
// (".~lock.NAME#"), for our own temporaries in the folder that are gone; removed, once a
// folder in a run.
void sweepOfficeLockFiles(const QString& folder);

// Whether the document is encrypted (a Word package inside a compound file, or a Word 97-2003
// document with its encryption flag): the office cannot load it without its password.
bool isPasswordProtected(const QString& document);

// The failure texts of a conversion. `doing` is "loading" or "converting".
namespace officeText {
QString notFound(const QStringList& usualPlaces);
QString notAt(const QString& program);
QString cannotStart(const QString& program, const QString& why);
QString startTimedOut(std::chrono::milliseconds limit);
QString stopped(const QString& doing, const QString& document, std::chrono::milliseconds limit);
QString crashedOn(const QString& document);
QString noTemplateWritten(const QString& document);
QString cannotWriteFolder(const QString& folder);
// A failure the office described in its own terms (error codes, source lines, the name of
// our temporary), in words a user can act on, naming the document or the template.
QString loadFailure(const QString& document, const QString& officeMessage,
                    bool passwordProtected = false);
QString storeFailure(const QString& target, const QString& officeMessage);
} // namespace officeText

} // namespace quillore
