#pragma once

#include <stdexcept>
#include <string>

#include <QString>

namespace quillore {

// A failure as the error report receives it: the description the failing operation gave,
// and a code that a few callers test (the report never shows it).
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& description, int number = 0)
        : std::runtime_error(description.toStdString()), m_number(number)
    {
    }
    explicit AppError(const std::string& description, int number = 0)
        : std::runtime_error(description), m_number(number)
    {
    }
    int number() const { return m_number; }
    QString description() const { return QString::fromStdString(what()); }

private:
    int m_number;
};

// The classic error numbers, for the failures that carry one.
namespace errnum {
inline constexpr int InvalidArgument = 5;
inline constexpr int Overflow = 6;
inline constexpr int DivisionByZero = 11;
inline constexpr int ObjectNotSet = 91; // an object variable or With block variable not set
inline constexpr int ObjectRequired = 424;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathNotFound = 76;
inline constexpr int FileNameBufferTooSmall = 20476; // the file dialog's FNERR_BUFFERTOOSMALL
} // namespace errnum

} // namespace quillore
