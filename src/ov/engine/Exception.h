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
    Exception(std::string message, int code);

    const char* what() const noexcept override;
    std::string getMessage() const;
    int getCode() const;

private:
    std::string message;
    int code;
};

} // namespace ov

#endif
