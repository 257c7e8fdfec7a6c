#ifndef OV_ENGINE_LOGMARKUP_H
#define OV_ENGINE_LOGMARKUP_H

#include <string>

namespace ov {

// The tag of a log record: class, operation and item, as in
// "OVWidget::deleteRenderListeners/listeners".
class LogMarkup {
public:
    explicit LogMarkup(std::string text);

    const std::string& getText() const { return text; }

private:
    std::string text;
};

} // namespace ov

#endif
