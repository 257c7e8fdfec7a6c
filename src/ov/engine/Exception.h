#ifndef OV_ENGINE_EXCEPTION_H
#define OV_ENGINE_EXCEPTION_H

#include <ov/OVExport.h>

#include <exception>
#include <string>

namespace ov {

/// The engine's error: a message and an integer code. The widget library
/// raises it with code 3 (an unusable OpenGL context, a bad repaint interval).
class OV_EXPORT Exception : public std::exception {
public:
    /// An error with this message and code.
    Exception(std::string message, int code);

    /// The message, valid as long as the exception is.
    const char* what() const noexcept override;
    /// The message.
    std::string getMessage() const;
    /// The code: 3 for the widget library's errors.
    int getCode() const;

private:
    std::string message;
    int code;
};

} // namespace ov

#endif
