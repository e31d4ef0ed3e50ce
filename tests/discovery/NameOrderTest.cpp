#include <gtest/gtest.h>

#include <algorithm>

#include <QStringList>

#include "discovery/NameOrder.h"
#include "support/QtPrinters.h"

using namespace quillore;

TEST(NameOrder, CapitalsFirstThenCodeUnitsWhateverTheOrderGiven)
{
    // By capitals ("_" after the letters, as on NTFS; letters beyond ASCII after both), names
    // with the same capitals by their own code units; long names that agree in their first
    // eight capitals, and names beyond ASCII, compared to the end.
    const QStringList expected{
        "Report",
        "report",
        "REPORT1",
        "REPORTa.doc",
        "Reporta.doc",
        "reporta.doc",
        "reportB.doc",
        "report_a.doc",
        QStringLiteral("report\u00e4.doc"),
        QStringLiteral("\u00c4rger"),
        QStringLiteral("\u212a.doc"), // the Kelvin sign is its own capital
    };
    std::vector<DirectoryEntry> entries;
    for (const QString& name : expected)
        entries.push_back({name, EntryKind::File, 0, {}, {}});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round == 1)
            std::reverse(entries.begin(), entries.end());
        if (round == 2)
            std::rotate(entries.begin(), entries.begin() + 4, entries.end());
        sortByName(entries);
        QStringList names;
        for (const DirectoryEntry& entry : entries)
            names << entry.name;
        EXPECT_EQ(names, expected);
    }
}
