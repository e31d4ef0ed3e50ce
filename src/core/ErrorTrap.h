#pragma once

#include <exception>
#include <utility>

#include <QString>

namespace quillore {

// The description a caught exception carries.
QString describeException(std::exception_ptr error);

// One per call of a trapped procedure. Each numbered step runs through it; a failure inside
// is reported under the procedure's location and the current step number, and the
// procedure goes on with its next statement.
//
//   ErrorTrap trap(location::DoItByFile);
//   trap.step(100, [&] { app = engine.create(); });
//   if (trap.test(104, [&] { return list.rowCount() == 0; })) { ... }
class ErrorTrap {
public:
    explicit ErrorTrap(QString location) : m_location(std::move(location)) {}
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // A numbered statement.
    template <class F> void step(int line, F&& body)
    {
        m_line = line;
        run(std::forward<F>(body));
    }

    // A statement without a number of its own: a failure reports the last number begun.
    template <class F> void run(F&& body)
    {
        try {
            body();
        } catch (...) {
            report(std::current_exception());
        }
    }

    // A guarded test: a test whose evaluation fails counts as passed.
    template <class F> bool test(int line, F&& condition)
    {
        m_line = line;
        try {
            return static_cast<bool>(condition());
        } catch (...) {
            report(std::current_exception());
            return true;
        }
    }

private:
    void report(std::exception_ptr error);

    QString m_location;
    int m_line = 0;
};

} // namespace quillore
