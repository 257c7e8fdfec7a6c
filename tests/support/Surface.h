#ifndef OV_TESTS_SURFACE_H
#define OV_TESTS_SURFACE_H

// The behaviour tests run once per kind of surface: OV_TEST_SURFACE=native
// selects the native window, anything else the widget surface.

#include <ov/widget/OVWidget.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace ovtest {

inline ov::OVWidget::SurfaceKind surfaceKind() {
    return qEnvironmentVariable("OV_TEST_SURFACE") == QLatin1String("native")
               ? ov::OVWidget::SurfaceKind::NativeWindow
               : ov::OVWidget::SurfaceKind::Widget;
}

inline bool nativeSurface() {
    return surfaceKind() == ov::OVWidget::SurfaceKind::NativeWindow;
}

// OV_TEST_RENDER_THREAD=1 runs a suite again with its frames on the render
// thread.
inline bool renderThread() {
    return qEnvironmentVariable("OV_TEST_RENDER_THREAD") == QLatin1String("1");
}

// A widget of the kind under test, on the render thread where asked for.
class Widget : public ov::OVWidget {
public:
    Widget() : OVWidget(surfaceKind()) {
        if (ovtest::renderThread())
            setRenderThread(true);
    }
};

// Not a subclass, for a view deleted while its frames run on the render
// thread: a subclass's destruction changes the object's dynamic type under a
// listener's call of the area.
inline ov::OVWidget* makeWidget() {
    auto* widget = new ov::OVWidget(surfaceKind());
    if (renderThread())
        widget->setRenderThread(true);
    return widget;
}

// The widget's only direct child: the surface, or the container of the native one.
inline QWidget* surfaceOf(QWidget& widget) {
    const auto children = widget.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return children.size() == 1 ? children.first() : nullptr;
}

// What receives the toolkit's input events for the surface.
inline QObject* eventTarget(ov::OVWidget& widget) {
    if (!nativeSurface())
        return surfaceOf(widget);
    // The native window of this widget's container, where a window holds
    // more than one: it lies where the container lies.
    const QWidget* container = surfaceOf(widget);
    const QWindow* top = widget.window()->windowHandle();
    QWindow* found = nullptr;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->inherits("ov::OVNativeSurface") && top && top->isAncestorOf(window)) {
            if (container && window->parent() == top &&
                window->position() == container->mapTo(container->window(), QPoint()))
                return window;
            found = window;
        }
    return found;
}

// Paints one frame at once, as the repaint timer does: a widget repaints, a
// window answers an update request.
inline void paintNow(ov::OVWidget& widget) {
    QObject* target = eventTarget(widget);
    Q_ASSERT(target);
    if (auto* surface = qobject_cast<QWidget*>(target)) {
        // Not before the window is exposed, as on Wayland the toolkit would
        // send a frame that the compositor refuses.
        if (surface->window()->testAttribute(Qt::WA_Mapped))
            surface->repaint();
    } else {
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(target, &request);
    }
}

} // namespace ovtest

#endif
