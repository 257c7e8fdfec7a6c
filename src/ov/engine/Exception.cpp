/*
 * Keeps an error's message and code from construction on and hands them back unchanged.
 */
#include <ov/engine/Exception.h>

#include <utility>

namespace ov {

Exception::Exception(std::string message, int code) : message(std::move(message)), code(code) {}

const char* Exception::what() const noexcept {
    return message.c_str();
}

std::string Exception::getMessage() const {
    // Returns a copy, which may outlive the exception.
    return message;
}

int Exception::getCode() const {
    return code;
}

} // namespace ov
