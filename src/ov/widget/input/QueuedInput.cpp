#include "ov/widget/input/QueuedInput.h"

#ifdef OV_QUEUED_INPUT
#include <QGuiApplication>
#include <QThread>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>
#endif

namespace ov {

#ifdef OV_QUEUED_INPUT

namespace {

using Peeker = bool (*)(xcb_generic_event_t*, void*);
// The X platform's look into what its reader thread has queued for the event
// loop. Its options are flags of an int, which pass as one.
using PeekQueue = bool (*)(Peeker, void*, int, qint32);

bool isInput(xcb_generic_event_t* event, void*) {
    switch (event->response_type & ~0x80) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY:
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT:
    case XCB_GE_GENERIC: // the pointer's and the touch screen's, through the input extension
        return true;
    default:
        return false;
    }
}

PeekQueue peekQueue(const QCoreApplication* app) {
    // Looked up once an application: the platform does not change under it.
    static const QCoreApplication* resolvedFor = nullptr;
    static PeekQueue peek = nullptr;
    if (app != resolvedFor) {
        resolvedFor = app;
        peek = nullptr;
        QPlatformNativeInterface* native = qobject_cast<const QGuiApplication*>(app)
                                               ? QGuiApplication::platformNativeInterface()
                                               : nullptr;
        if (native && QGuiApplication::platformName() == QLatin1String("xcb"))
            peek = reinterpret_cast<PeekQueue>(reinterpret_cast<void (*)()>(
                native->nativeResourceFunctionForIntegration(QByteArrayLiteral("peekeventqueue"))));
    }
    return peek;
}

} // namespace

bool inputQueued() {
    // The queue belongs to the application's thread.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread())
        return false;
    const PeekQueue peek = peekQueue(app);
    return peek && peek(&isInput, nullptr, 0, -1);
}

#else

bool inputQueued() {
    return false;
}

#endif

} // namespace ov
