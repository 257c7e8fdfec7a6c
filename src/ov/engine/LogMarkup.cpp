/*
 * Moves the tag text into the markup, which then only reads it.
 */
#include "LogMarkup.h"

#include <utility>

namespace ov {

LogMarkup::LogMarkup(std::string text) : text(std::move(text)) {}

} // namespace ov
