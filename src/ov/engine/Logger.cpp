/*
 * Sends tagged integers and plain warnings to one Qt logging category: streaming a markup yields a
 * temporary Record, and streaming an int into that emits the line.
 */
#include "Logger.h"

#include <QLoggingCategory>

#include <utility>

namespace ov {

namespace {
// The QtInfoMsg threshold drops debug records by default but passes warnings.
Q_LOGGING_CATEGORY(logCategory, "ov.log", QtInfoMsg)
}

Logger::Record::Record(LogMarkup markup) : markup(std::move(markup)) {}

void Logger::Record::operator<<(int value) const {
    qCDebug(logCategory, "%s %d", markup.getText().c_str(), value);
}

Logger& Logger::get() {
    static Logger logger;
    return logger;
}

Logger::Record Logger::operator<<(LogMarkup markup) const {
    return Record(std::move(markup));
}

void Logger::warn(const char* message) const {
    qCWarning(logCategory, "%s", message);
}

} // namespace ov
