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

} // namespace

QOpenGLContext* shareContextFor(QWidget& view) {
    QWidget* top = view.window();
    // The window's views are in one group, unless a widget surface came after
    // a native view, when the first found is taken.
    if (QOpenGLContext* context = contextOfView(*top))
        return context;
    for (QWidget* widget : top->findChildren<QWidget*>())
        if (QOpenGLContext* context = contextOfView(*widget))
            return context;
    return QOpenGLContext::globalShareContext();
}

QOpenGLContext* contextOutsideGroup(QWidget& view, QOpenGLContext* own) {
    QWidget* top = view.window();
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* widget : widgets)
        if (QOpenGLContext* context = contextOfView(*widget))
            if (context != own && !QOpenGLContext::areSharing(context, own))
                return context;
    return nullptr;
}

} // namespace ov
