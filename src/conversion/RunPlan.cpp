/*
 * Decides, before anything is written, which templates of a run may be written. The constructor
 * keys every document of the run with fileKey, in both directions. plan is called once per request
 * in the run's order. It sets the target and compares the target's key with the documents' keys
 * and with the targets already claimed, so the first document that claims a template keeps it.
 */
#include "conversion/RunPlan.h"

#include <QDir>
#include <QFileInfo>

namespace quillore {

RunPlan::RunPlan(const QStringList& documents)
{
    for (const QString& document : documents) {
        // Two given paths that name the same file share one key, and the later path replaces the
        // earlier one in m_documents.
        const QString key = fileKey(document);
        m_documents.insert(key, document);
        m_keys.insert(document, key);
    }
}

QString RunPlan::keyOfDocument(const QString& document) const
{
    // Each document's key is worked out once: every lookup asks the file system.
    const auto known = m_keys.constFind(document);
    // A document that was not given to the constructor is keyed on the spot.
    return known != m_keys.constEnd() ? *known : fileKey(document);
}

QString RunPlan::fileKey(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(QDir::fromNativeSeparators(path)));
    QString key = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist.
    if (key.isEmpty()) {
        // Not there yet (a template to be made): its folder is what may be reached through
        // a link.
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        // Example: "out/new.dot", where "out" is reached through a link, becomes the link's
        // resolved folder plus "/new.dot". When the folder is missing too, the plain absolute path
        // is used.
        key = folder.isEmpty() ? info.absoluteFilePath()
                               : folder + QLatin1Char('/') + info.fileName();
    }
#ifdef Q_OS_WIN
    // On Windows keys are compared lower-cased, because its file systems ignore case.
    key = key.toLower();
#endif
    return key;
}

void RunPlan::plan(ConversionRequest& request)
{
    request.target = Converter::targetOf(request);
    const QString documentKey = keyOfDocument(request.document);
    const QString targetKey = fileKey(request.target);
    // A target whose key is the document's own skips this check, so writing over the document
    // itself is not refused here.
    if (targetKey != documentKey) {
        const auto document = m_documents.constFind(targetKey);
        if (document != m_documents.constEnd()) {
            request.refusal =
                QStringLiteral("Cannot write \"%1\": it is another document of this run, which "
                               "is never replaced.")
                    .arg(request.target);
            return;
        }
    }
    const auto claimed = m_claimed.constFind(targetKey);
    // The same document, compared by key, may claim its template again; a different document is
    // refused.
    if (claimed != m_claimed.constEnd() && keyOfDocument(*claimed) != documentKey) {
        request.refusal =
            QStringLiteral("\"%1\" is also the template of \"%2\", converted earlier in this run.")
                .arg(request.target, *claimed);
        return;
    }
    // Only a request that passes both checks claims the target, so a refused request leaves an
    // earlier claim in place.
    m_claimed.insert(targetKey, request.document);
}

} // namespace quillore
