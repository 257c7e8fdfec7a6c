#ifndef OV_ENGINE_LOGGER_H
#define OV_ENGINE_LOGGER_H

#include "LogMarkup.h"

namespace ov {

// Writes records "<markup> <value>" as debug messages of the Qt logging
// category "ov.log", which is off unless the host enables it.
//
//     Logger::get() << LogMarkup("Class::operation/item") << 42;
class Logger {
public:
    // One record under construction: the markup waits for its value.
    class Record {
    public:
        explicit Record(LogMarkup markup);
        void operator<<(int value) const;

    private:
        LogMarkup markup;
    };

    static Logger& get();

    Record operator<<(LogMarkup markup) const;
    // A host's mistake that the library can tell for certain, as a warning
    // of the same category, shown unless the host turns it off.
    void warn(const char* message) const;

private:
    Logger() = default;
};

} // namespace ov

#endif
