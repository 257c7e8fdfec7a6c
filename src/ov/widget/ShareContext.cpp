#include "ShareContext.h"

#include "OVWidgetPrivate.h"

#include <ov/widget/OVWidget.h>

#include <QOpenGLContext>
#include <QOpenGLWidget>

namespace ov {

namespace {

// A context being made is not valid yet: the view's own, for one.
QOpenGLContext* contextOfView(QWidget& widget) {
    QOpenGLContext* context = nullptr;
    if (auto* glWidget = qobject_cast<QOpenGLWidget*>(&widget)) {
        context = glWidget->context();
    } else if (auto* view = qobject_cast<OVWidget*>(&widget)) {
        const OVWidgetPrivate& state = OVWidgetPrivate::of(*view);
        if (state.surface && !state.orphaned)
            context = state.surface->glContext();
    }
    return context && context->isValid() ? context : nullptr;
}

// The first context of a view of the view's window (itself included) that
// `pick` takes.
template <class Pick> QOpenGLContext* firstOfWindow(QWidget& view, const Pick& pick) {
    QWidget* top = view.window();
    if (QOpenGLContext* context = contextOfView(*top))
        if (pick(context))
            return context;
    for (QWidget* widget : top->findChildren<QWidget*>())
        if (QOpenGLContext* context = contextOfView(*widget))
            if (pick(context))
                return context;
    return nullptr;
}

} // namespace

QOpenGLContext* shareContextFor(QWidget& view) {
    // The window's views are in one group, unless a widget surface came after
    // a native view, when the first found is taken.
    if (QOpenGLContext* context = firstOfWindow(view, [](QOpenGLContext*) { return true; }))
        return context;
    return QOpenGLContext::globalShareContext();
}

QOpenGLContext* contextOutsideGroup(QWidget& view, QOpenGLContext* own) {
    return firstOfWindow(view, [own](QOpenGLContext* context) {
        return context != own && !QOpenGLContext::areSharing(context, own);
    });
}

} // namespace ov
