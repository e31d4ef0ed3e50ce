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

// The first eight capitals of a name packed into a number, for names whose first eight
// characters are ASCII; a shorter name is padded with zeros, which no character of a name
// is. Two different numbers order the names as their capitals do; equal ones leave it to
// the whole names.
struct Keyed {
    quint64 prefix = 0;
    bool packed = true;
    DirectoryEntry* entry = nullptr;
};

Keyed keyOf(DirectoryEntry& entry)
{
    Keyed keyed;
    keyed.entry = &entry;
    const qsizetype n = std::min<qsizetype>(entry.name.size(), 8);
    for (qsizetype i = 0; i < 8; ++i) {
        char16_t u = i < n ? entry.name[i].unicode() : 0;
        if (u >= 0x80) {
            keyed.packed = false;
            return keyed;
        }
        if (u >= 'a' && u <= 'z')
            u = static_cast<char16_t>(u - 32);
        keyed.prefix = (keyed.prefix << 8) | u;
    }
    return keyed;
}

} // namespace

void sortByName(std::vector<DirectoryEntry>& entries)
{
    if (entries.size() < 2)
        return;
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (DirectoryEntry& entry : entries)
        keyed.push_back(keyOf(entry));
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.packed && b.packed && a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int byCapitals = compareCapitals(a.entry->name, b.entry->name);
        if (byCapitals != 0)
            return byCapitals < 0;
        return QString::compare(a.entry->name, b.entry->name, Qt::CaseSensitive) < 0;
    });
    std::vector<DirectoryEntry> sorted;
    sorted.reserve(entries.size());
    for (const Keyed& k : keyed)
        sorted.push_back(std::move(*k.entry));
    entries = std::move(sorted);
}

} // namespace quillore
