/*
 * Holds what both platforms' template writes share: fixed-length temporary names, the staleness
 * rule, the test fault hook, the ledger of new templates and the refusal results. A name is the
 * prefix, then 8 hex digits of a hashed host identity, 8 of the process id, 4 of a counter, then
 * the suffix. isStale reads these fields back and trusts the process id only when the host field
 * matches this machine. One mutex guards the hook, another the ledger and the set of swept
 * folders.
 */
#include "platform/WholeFileCommon.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

namespace quillore::wholefile {

namespace {

constexpr const char* TemporaryPrefix = ".~ql";
constexpr const char* TemporarySuffix = ".tmp";
// 4 prefix + 8 + 8 + 4 hex digits + 4 suffix = 28; the older form has 12 hex digits, so 20.
constexpr std::size_t TemporaryNameSize = 28;
// Written before machines were told apart: no machine in the name.
constexpr std::size_t OlderTemporaryNameSize = 20;
constexpr const char* LockFilePrefix = ".~lock.";
constexpr std::int64_t OneDay = 24 * 60 * 60;

std::mutex g_hookMutex;
WriteFaultHook g_hook;

std::mutex g_stateMutex;
std::vector<std::string> g_written;
std::set<std::string> g_swept;

std::uint32_t hostIdentity()
{
    // Hashed once per process; the static's initialisation is thread-safe, and every name this
    // process writes carries the same value.
    static const std::uint32_t identity = [] {
        // FNV-1a: short, and the same on every platform.
        std::uint32_t hash = 2166136261u;
        for (const char c : hostIdentityText()) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 16777619u;
        }
        return hash;
    }();
    return identity;
}

bool isHex(const std::string& text, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i) {
        const char c = text[i];
        // Only lowercase digits are accepted, as %x writes them.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

unsigned long hexAt(const std::string& text, std::size_t from, std::size_t length)
{
    // Callers pass only spans isTemporary has already checked as hex, and 8 digits always fit.
    return std::stoul(text.substr(from, length), nullptr, 16);
}

// The temporary name itself: the name given, or the one a lock file is named after.
std::string temporaryPart(const std::string& name)
{
    const std::size_t lockPrefix = std::char_traits<char>::length(LockFilePrefix);
    // Needs at least one character between prefix and '#': ".~lock.X#" gives "X", while ".~lock.#"
    // is kept whole.
    if (name.size() > lockPrefix + 1 && name.compare(0, lockPrefix, LockFilePrefix) == 0 &&
        name.back() == '#')
        return name.substr(lockPrefix, name.size() - lockPrefix - 1);
    return name;
}

bool isTemporary(const std::string& name)
{
    const std::size_t prefix = std::char_traits<char>::length(TemporaryPrefix);
    // The length test comes first, so size() - 4 cannot wrap.
    if ((name.size() != TemporaryNameSize && name.size() != OlderTemporaryNameSize) ||
        name.compare(0, prefix, TemporaryPrefix) != 0 ||
        name.compare(name.size() - 4, 4, TemporarySuffix) != 0)
        return false;
    return isHex(name, prefix, name.size() - 4);
}

} // namespace

std::string temporaryName()
{
    static std::atomic<unsigned> counter{0};
    char name[40];
    // The counter keeps 16 bits and wraps after 65536 names; the 40-byte buffer holds the 28
    // characters and the terminator.
    std::snprintf(name, sizeof name, "%s%08x%08lx%04x%s", TemporaryPrefix, hostIdentity(),
                  processId() & 0xFFFFFFFFul, counter.fetch_add(1) & 0xFFFFu, TemporarySuffix);
    return name;
}

bool isStale(const std::string& name, std::int64_t ageSeconds)
{
    const std::string temporary = temporaryPart(name);
    if (!isTemporary(temporary))
        return false;
    // Age comes before the host and process test, so a two-day-old name from any machine, older
    // form included, is stale.
    if (ageSeconds > OneDay)
        return true;
    if (temporary.size() != TemporaryNameSize)
        return false;
    const std::size_t prefix = std::char_traits<char>::length(TemporaryPrefix);
    if (hexAt(temporary, prefix, 8) != hostIdentity())
        return false; // another machine's: its process cannot be seen from here
    const unsigned long pid = hexAt(temporary, prefix + 8, 8);
    // A name carrying this process's own id is never judged gone.
    return pid != (processId() & 0xFFFFFFFFul) && processGone(pid);
}

std::string lockFileOf(const std::string& name)
{
    return LockFilePrefix + name + "#";
}

int injected(WriteStep step, const std::string& target)
{
    const std::lock_guard lock(g_hookMutex);
    // The hook runs while the lock is held, so a hook must not call setWriteFaultHook.
    return g_hook ? g_hook(step, target) : 0;
}

bool firstSweepOf(const std::string& key)
{
    const std::lock_guard lock(g_stateMutex);
    // insert reports true only when the key was not yet in the set.
    return g_swept.insert(key).second;
}

void noteWritten(const std::string& path)
{
    const std::lock_guard lock(g_stateMutex);
    g_written.push_back(path);
}

std::vector<std::string> takeWritten()
{
    std::vector<std::string> paths;
    const std::lock_guard lock(g_stateMutex);
    // The swap leaves the ledger empty, so each path is handed out once.
    paths.swap(g_written);
    return paths;
}

WriteResult refused(WriteRefusal refusal)
{
    switch (refusal) {
    case WriteRefusal::Link:
        return refused(refusal, "it is a symbolic link, and Quillore neither writes through a "
                                "link nor replaces it");
    case WriteRefusal::Folder:
        return refused(refusal, "it is a folder");
    case WriteRefusal::NotAFile:
        return refused(refusal, "it is not a regular file");
    case WriteRefusal::Document:
        return refused(refusal, "it is the document itself, which is never replaced");
    case WriteRefusal::ReadOnly:
        return refused(refusal, "it is read-only");
    case WriteRefusal::Taken:
        return refused(refusal, "another file appeared at its name meanwhile");
    case WriteRefusal::SystemError:
    // Both share the general text below.
    case WriteRefusal::None:
        break;
    }
    return refused(refusal, "it cannot be written");
}

WriteResult refused(WriteRefusal refusal, std::string text)
{
    WriteResult result;
    result.refusal = refusal;
    result.problem = std::move(text);
    return result;
}

WriteResult systemError(int error, std::string description)
{
    WriteResult result;
    result.refusal = WriteRefusal::SystemError;
    result.error = error;
    result.problem = std::move(description);
    return result;
}

} // namespace quillore::wholefile

namespace quillore {

bool isTemporaryName(const std::string& name)
{
    // A lock file's name is first reduced to the temporary name it surrounds.
    return wholefile::isTemporary(wholefile::temporaryPart(name));
}

void setWriteFaultHook(WriteFaultHook hook)
{
    const std::lock_guard lock(wholefile::g_hookMutex);
    wholefile::g_hook = std::move(hook);
}

} // namespace quillore
