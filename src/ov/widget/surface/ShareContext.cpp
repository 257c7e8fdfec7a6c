#include "ov/widget/surface/ShareContext.h"

#include "ov/widget/surface/SurfaceHost.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>

namespace ov {

namespace {

// A context being made is not valid yet: the view's own, for one.
QOpenGLContext* contextOfView(QWidget& widget, const SurfaceHost& host) {
    auto* glWidget = qobject_cast<QOpenGLWidget*>(&widget);
    QOpenGLContext* context = glWidget ? glWidget->context() : host.viewContext(widget);
    return context && context->isValid() ? context : nullptr;
}

// The first context of a view of the view's window (itself included) that
// `pick` takes.
template <class Pick>
QOpenGLContext* firstOfWindow(QWidget& view, const SurfaceHost& host, const Pick& pick) {
    QWidget* top = view.window();
    if (QOpenGLContext* context = contextOfView(*top, host))
        if (pick(context))
            return context;
    for (QWidget* widget : top->findChildren<QWidget*>())
        if (QOpenGLContext* context = contextOfView(*widget, host))
            if (pick(context))
                return context;
    return nullptr;
}

} // namespace

QOpenGLContext* shareContextFor(QWidget& view, const SurfaceHost& host) {
    // The window's views are in one group, unless a widget surface came after
    // a native view, when the first found is taken.
    if (QOpenGLContext* context = firstOfWindow(view, host, [](QOpenGLContext*) { return true; }))
        return context;
    return QOpenGLContext::globalShareContext();
}

QOpenGLContext* contextOutsideGroup(QWidget& view, QOpenGLContext* own, const SurfaceHost& host) {
    return firstOfWindow(view, host, [own](QOpenGLContext* context) {
        return context != own && !QOpenGLContext::areSharing(context, own);
    });
}

} // namespace ov
