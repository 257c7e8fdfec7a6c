#ifndef OV_WIDGET_EVENTPOSITION_H
#define OV_WIDGET_EVENTPOSITION_H

#include <QMouseEvent>

namespace ov {

// A mouse event's position in its receiver, by each toolkit's own name.
inline QPointF positionOf(const QMouseEvent& event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event.position();
#else
    return event.localPos();
#endif
}

} // namespace ov

#endif
