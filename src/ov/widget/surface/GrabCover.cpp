#include "ov/widget/surface/GrabCover.h"

#include "ov/widget/surface/PaintTarget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace ov {

void GrabCover::cover(QWidget& container, const QImage& frame) {
    auto* cover = new GrabCover(container, frame);
    cover->watchAbove(container);
    cover->deleteLater();
}

GrabCover::GrabCover(QWidget& container, const QImage& frame)
    : frame(frame), view(container.mapToGlobal(QPoint()), container.size()) {}

// What paints after the container in a paint of its window: the siblings
// above it and above each of its parents, with their children.
void GrabCover::watchAbove(QWidget& container) {
    for (QWidget* below = &container; below && !below->isWindow(); below = below->parentWidget()) {
        const QObjectList& siblings = below->parentWidget()->children();
        for (auto i = siblings.indexOf(below) + 1; i < siblings.size(); ++i) {
            QObject* sibling = siblings.at(i);
            if (!sibling->isWidgetType())
                continue;
            watch(*static_cast<QWidget*>(sibling));
            for (QWidget* child : sibling->findChildren<QWidget*>())
                watch(*child);
        }
    }
}

void GrabCover::watch(QWidget& widget) {
    if (widget.isWindow() || !widget.isVisible())
        return;
    if (QRect(widget.mapToGlobal(QPoint()), widget.size()).intersects(view))
        widget.installEventFilter(this);
}

bool GrabCover::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || watched == painting)
        return false;
    auto& widget = *static_cast<QWidget*>(watched);
    if (!paintsOffScreen(widget))
        return false;
    // Its own paint first, then the frame over the part of it that lies over
    // the view.
    painting = &widget;
    QCoreApplication::sendEvent(&widget, event);
    painting = nullptr;
    QPainter painter(&widget);
    painter.drawImage(QRect(widget.mapFromGlobal(view.topLeft()), view.size()), frame);
    return true;
}

} // namespace ov
