#pragma once

#include <QString>

namespace quillore {

// A file-search pattern with the Windows rules: "*" any run of characters, "?" exactly one,
// letters without regard to case, and a pattern ending in ".*" also matches the name without
// an extension (so "*.*" matches every name).
class Wildcard {
public:
    explicit Wildcard(const QString& pattern);
    bool matches(const QString& name) const;

private:
    QString m_pattern;
    // For "*" followed by text without wildcards (the usual "*.doc"): that text, case-folded.
    QString m_suffix;
    bool m_isSuffix = false;
    bool m_matchesAll = false; // "*", "*.*": the usual patterns for every file
};

} // namespace quillore
