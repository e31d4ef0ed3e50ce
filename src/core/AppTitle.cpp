/*
 * Holds the application title and home page address as process-wide values, seeded from
 * ProductName and the build setting, and shortens a product name into a title.
 */
#include "core/AppTitle.h"

namespace quillore {

namespace {
QString g_title = QString::fromLatin1(ProductName);
QString g_homePage = QStringLiteral(QUILLORE_HOME_PAGE);
} // namespace

QString homePageAddress()
{
    return g_homePage;
}

void setHomePageAddress(const QString& address)
{
    g_homePage = address;
}

QString applicationTitle()
{
    return g_title;
}

void setApplicationTitle(const QString& title)
{
    g_title = title;
}

QString titleForProductName(const QString& name)
{
    if (!name.contains(QLatin1Char(' ')))
        return name;
    QString s = name;
    // The last word always goes, e.g. "Quillore Office Suite" loses "Suite" and, at 15 characters,
    // stops there.
    do {
        const qsizetype p = s.lastIndexOf(QLatin1Char(' '));
        if (p < 0)
            break; // a single word longer than 40 characters stays whole
        s = s.left(p);
    } while (s.size() > 40);
    return s;
}

void setApplicationTitleFromProductName()
{
    setApplicationTitle(titleForProductName(QString::fromLatin1(ProductName)));
}

} // namespace quillore
