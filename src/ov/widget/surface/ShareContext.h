#ifndef OV_WIDGET_SHARECONTEXT_H
#define OV_WIDGET_SHARECONTEXT_H

class QOpenGLContext;
class QWidget;

namespace ov {

class SurfaceHost;

// The context a native surface's new context shares its objects with, as the
// toolkit's GL widgets share theirs: the context of a view already made in the
// view's top-level window (the toolkit's GL widgets there share with each
// other), else the application's global share context, which exists only
// under Qt::AA_ShareOpenGLContexts. Null: the context shares with nobody. The
// host tells the contexts of the views that are no GL widget of the toolkit's.
QOpenGLContext* shareContextFor(QWidget& view, const SurfaceHost& host);

// A context of another view of the view's top-level window that does not
// share with `own`: one made after it, as a widget surface shown together with
// a native view makes its context after the native view's; null when none.
QOpenGLContext* contextOutsideGroup(QWidget& view, QOpenGLContext* own, const SurfaceHost& host);

} // namespace ov

#endif
