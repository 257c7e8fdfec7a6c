#ifndef OV_WIDGET_PAINTTARGET_H
#define OV_WIDGET_PAINTTARGET_H

#include <QBackingStore>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

namespace ov {

// Whether the paint event under way draws the widget somewhere other than
// its window's backing store, as QWidget::grab() and render() do. For the
// paint event of that widget only.
inline bool paintsOffScreen(QWidget& widget) {
    QBackingStore* store = widget.backingStore();
    QPainter painter(&widget);
    const QPaintEngine* engine = painter.paintEngine();
    return !store || !engine || engine->paintDevice() != store->paintDevice();
}

} // namespace ov

#endif
