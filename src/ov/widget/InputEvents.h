#ifndef OV_WIDGET_INPUTEVENTS_H
#define OV_WIDGET_INPUTEVENTS_H

#include <QKeyEvent>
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

// Tab and Shift+Tab, which the toolkit takes for moves of the focus; the
// view keeps them as keys.
inline bool isTabKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
}

} // namespace ov

#endif
