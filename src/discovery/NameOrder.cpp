#include "discovery/NameOrder.h"

#include <algorithm>

namespace quillore {

namespace {

// Compares the names' capitals. Capitals of ASCII letters are ASCII letters, so as long as
// both names are ASCII no capitals need to be made; from the first other character on the
// Unicode tables decide, on the whole names (a capital may be longer than its letter).
int compareCapitals(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return QString::compare(a.toUpper(), b.toUpper(), Qt::CaseSensitive);
        if (x >= 'a' && x <= 'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

void sortByName(std::vector<DirectoryEntry>& entries)
{
    if (entries.size() < 2)
        return;
    std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
        const int byCapitals = compareCapitals(a.name, b.name);
        if (byCapitals != 0)
            return byCapitals < 0;
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
}

} // namespace quillore
