#pragma once

#include <QString>

namespace quillore {

// The job list as the commands see it: rows of document paths, addressed by 1-based
// position; duplicates allowed.
class JobList {
public:
    virtual ~JobList() = default;
    virtual void AddFileToList(const QString& path) = 0;
    // Exact, case-sensitive.
    virtual bool IsInList(const QString& path) const = 0;
    virtual int rowCount() const = 0;
    // Throws AppError when the row does not exist.
    virtual QString rowText(int row) const = 0;
};

} // namespace quillore
