// Keyboard, mouse and wheel input as a host's listeners see it, the pointer
// warp on the real X pointer and the cursor. Events are sent to the GL
// surface as the toolkit delivers them; the focus and pointer cases need the
// display to themselves.

#include "support/LeakCheck.h"
#include "support/Platform.h"
#include "support/Surface.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <limits>
#include <memory>

// Feeds key, mouse and wheel events to a shown widget and reads back what its host can query or
// receive: held keys and buttons, pointer position, deltas, wheel signals and cursor shape. QtTest
// runs init before a test function or data row and cleanup after it, so no held state carries
// over. Synthetic events are delivered synchronously and checked at once, while focus changes and
// real pointer moves go through the window system and are awaited with the QTRY macros. The
// metatype declaration lets ov::MouseButton be a test data column.
Q_DECLARE_METATYPE(ov::MouseButton)

namespace {

using ovtest::eventTarget;
using ovtest::surfaceOf;

// Where a point of the surface is on the screen: the surface fills the widget.
QPoint globalOf(QObject* surface, QPointF position) {
    // The target can be a QWindow or a QWidget, which share no mapToGlobal, so the kind is tested
    // at run time.
    if (auto* window = qobject_cast<QWindow*>(surface))
        return window->mapToGlobal(position.toPoint());
    // The static_cast is unchecked: a target that is not a QWindow must be a QWidget.
    return static_cast<QWidget*>(surface)->mapToGlobal(position.toPoint());
}


// The text of the event stays empty, so the widget can tell keys apart only by code and modifiers.
// With autoRepeat set, the event is marked as one the keyboard generated while the key stayed
// down.
void sendKey(QObject* to, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {},
             bool autoRepeat = false) {
    QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
    // sendEvent delivers before it returns, so the event can live on the stack and a caller can
    // check the widget on its next line.
    QCoreApplication::sendEvent(to, &event);
}

// Here button is the one that changed and buttons is the state after the change, as Qt defines
// them: a press of left passes left in both, while its release passes left and then NoButton.
void sendMouse(QObject* to, QEvent::Type type, QPointF position, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, position, globalOf(to, position), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

void sendWheel(QObject* to, QPoint angleDelta) {
    const QPointF position(10, 10);
    // The pixel delta is left null, so the rotation can come only from angleDelta, which Qt counts
    // in eighths of a degree.
    QWheelEvent event(position, globalOf(to, position), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(to, &event);
}

// Compares held state with expectation button by button, so it fails both when the wanted button
// is up and when a second one is down as well.
bool onlyHeld(const ov::OVWidget& widget, ov::MouseButton button) {
    for (ov::MouseButton b : {ov::MOUSE_LEFT, ov::MOUSE_MIDDLE, ov::MOUSE_RIGHT})
        if (widget.hasMouseKey(b) != (b == button))
            return false;
    return true;
}

bool noneHeld(const ov::OVWidget& widget) {
    return !widget.hasMouseKey(ov::MOUSE_LEFT) && !widget.hasMouseKey(ov::MOUSE_MIDDLE) &&
           !widget.hasMouseKey(ov::MOUSE_RIGHT);
}

} // namespace

// Q_OBJECT in a .cpp file is why the generated tst_input.moc is included at the end; without it
// the slots would not be known to QtTest.
class InputTest : public QObject {
    Q_OBJECT

    // One shown widget whose surface is 800 x 600, for the synthetic cases.
    std::unique_ptr<ov::OVWidget> widget;
    // Not owned. It belongs to the current widget, so init fetches it anew and cleanup clears it.
    QObject* surface = nullptr;

private Q_SLOTS:
    void init() {
        widget = std::make_unique<ovtest::Widget>();
        widget->resize(800, 600);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        surface = eventTarget(*widget);
        QVERIFY(surface);
        // The expected values of positions depend on this size: y is flipped as 599 - y, so
        // another height would shift them.
        QCOMPARE(surfaceOf(*widget)->size(), QSize(800, 600));
    }

    void cleanup() {
        widget.reset();
        surface = nullptr;
    }

    // After a press of qtKey, held must be reported and notHeld must not; -1 in notHeld leaves out
    // the second check. The rows that pair an engine code with its Qt code show that the
    // translated key no longer answers to the Qt value.
    void keyCodes_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("notHeld");
        const Qt::KeyboardModifiers none;
        QTest::addRow("F1") << int(Qt::Key_F1) << none << ov::KEY_F1 << int(Qt::Key_F1);
        QTest::addRow("F12") << int(Qt::Key_F12) << none << ov::KEY_F12 << int(Qt::Key_F12);
        QTest::addRow("Escape is not 0x1000000")
            << int(Qt::Key_Escape) << none << ov::KEY_ESCAPE << 0x1000000;
        QTest::addRow("Insert") << int(Qt::Key_Insert) << none << ov::KEY_INSERT
                                << int(Qt::Key_Insert);
        QTest::addRow("Page Down")
            << int(Qt::Key_PageDown) << none << ov::KEY_PAGE_DOWN << int(Qt::Key_PageDown);
        QTest::addRow("Up") << int(Qt::Key_Up) << none << ov::KEY_UP << int(Qt::Key_Up);
        QTest::addRow("Enter") << int(Qt::Key_Enter) << none << ov::KEY_ENTER << int(Qt::Key_Enter);
        QTest::addRow("Shift") << int(Qt::Key_Shift) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                               << ov::KEY_SHIFT << int(Qt::Key_Shift);
        // Return and Enter are separate keys in Qt and must stay separate after translation, so
        // the notHeld value here is an engine code.
        QTest::addRow("Return") << int(Qt::Key_Return) << none << ov::KEY_RETURN << ov::KEY_ENTER;
        QTest::addRow("Backspace")
            << int(Qt::Key_Backspace) << none << ov::KEY_BACKSPACE << int(Qt::Key_Backspace);
        // Outside the table a Qt code stays as it is, whatever engine code it equals.
        QTest::addRow("Tab answers to KEY_F2") << int(Qt::Key_Tab) << none << ov::KEY_F2 << -1;
        QTest::addRow("Print answers to KEY_F10")
            << int(Qt::Key_Print) << none << ov::KEY_F10 << -1;
        QTest::addRow("F13 keeps its code") << int(Qt::Key_F13) << none << int(Qt::Key_F13) << -1;
        // Letters are held under their upper-case code, 0x41 for A, with or without Shift; the
        // lower-case 0x61 never answers.
        QTest::addRow("A") << int(Qt::Key_A) << none << 0x41 << 0x61;
        QTest::addRow("Shift+A") << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << 0x41 << 0x61;
        QTest::addRow("space") << int(Qt::Key_Space) << none << 0x20 << -1;
    }

    void keyCodes() {
        QFETCH(int, qtKey);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, held);
        QFETCH(int, notHeld);
        sendKey(surface, QEvent::KeyPress, qtKey, modifiers);
        QVERIFY(widget->hasKey(held));
        if (notHeld != -1)
            QVERIFY(!widget->hasKey(notHeld));
        sendKey(surface, QEvent::KeyRelease, qtKey, modifiers);
        QVERIFY(!widget->hasKey(held));
    }

    // Some platforms report a key held down as pairs of release and press, both flagged as
    // repeats. The loop sends three such pairs and checks after the release half, where a widget
    // that ignored the flag would briefly lose the key.
    void autoRepeatChangesNothing() {
        sendKey(surface, QEvent::KeyPress, Qt::Key_W);
        for (int i = 0; i < 3; ++i) {
            sendKey(surface, QEvent::KeyRelease, Qt::Key_W, {}, true);
            QVERIFY(widget->hasKey(Qt::Key_W));
            sendKey(surface, QEvent::KeyPress, Qt::Key_W, {}, true);
        }
        // A repeat never inserts a key that was not pressed for real.
        sendKey(surface, QEvent::KeyPress, Qt::Key_S, {}, true);
        QVERIFY(!widget->hasKey(Qt::Key_S));
        sendKey(surface, QEvent::KeyRelease, Qt::Key_W);
        QVERIFY(!widget->hasKey(Qt::Key_W));
    }

    void buttons_data() {
        QTest::addColumn<int>("qtButton");
        QTest::addColumn<ov::MouseButton>("expected");
        QTest::addRow("left") << int(Qt::LeftButton) << ov::MOUSE_LEFT;
        QTest::addRow("middle") << int(Qt::MiddleButton) << ov::MOUSE_MIDDLE;
        QTest::addRow("right") << int(Qt::RightButton) << ov::MOUSE_RIGHT;
        // Whatever is neither middle nor right counts as left, even NoButton.
        QTest::addRow("back") << int(Qt::BackButton) << ov::MOUSE_LEFT;
        QTest::addRow("forward") << int(Qt::ForwardButton) << ov::MOUSE_LEFT;
        QTest::addRow("extra 5") << int(Qt::ExtraButton5) << ov::MOUSE_LEFT;
        QTest::addRow("no button") << int(Qt::NoButton) << ov::MOUSE_LEFT;
    }

    void buttons() {
        QFETCH(int, qtButton);
        const auto button = Qt::MouseButton(qtButton);
        QFETCH(ov::MouseButton, expected);
        sendMouse(surface, QEvent::MouseButtonPress, QPointF(5, 5), button, button);
        QVERIFY(onlyHeld(*widget, expected));
        sendMouse(surface, QEvent::MouseButtonRelease, QPointF(5, 5), button, Qt::NoButton);
        QVERIFY(noneHeld(*widget));
    }

    // Left and Back share one held flag, with no count of how many buttons set it. Releasing Back
    // therefore clears left, although the event's buttons still list LeftButton.
    void releasingBackClearsLeftWhileLeftIsDown() {
        sendMouse(surface, QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
        sendMouse(surface, QEvent::MouseButtonPress, QPointF(5, 5), Qt::BackButton,
                  Qt::LeftButton | Qt::BackButton);
        sendMouse(surface, QEvent::MouseButtonRelease, QPointF(5, 5), Qt::BackButton,
                  Qt::LeftButton);
        QVERIFY(!widget->hasMouseKey(ov::MOUSE_LEFT));
    }

    // The widget counts y upwards from the bottom row: 599 - 0 gives 599 at the top. Positions
    // outside the surface are not clamped, so y = -30 gives 629 and y = 700 gives -101.
    void positions_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<QPoint>("expected");
        const int press = QEvent::MouseButtonPress;
        const int release = QEvent::MouseButtonRelease;
        const int move = QEvent::MouseMove;
        QTest::addRow("press at the top") << press << QPointF(10, 0) << QPoint(10, 599);
        QTest::addRow("press at the bottom") << press << QPointF(10, 599) << QPoint(10, 0);
        QTest::addRow("release top right") << release << QPointF(799, 0) << QPoint(799, 599);
        // Rounding comes before the flip: 598.6 becomes 599 and then 0, and 10.6 becomes 11.
        QTest::addRow("move, rounded to whole pixels")
            << move << QPointF(10.6, 598.6) << QPoint(11, 0);
        QTest::addRow("drag above and left of it") << move << QPointF(-5, -30) << QPoint(-5, 629);
        QTest::addRow("drag below and right of it")
            << move << QPointF(2000, 700) << QPoint(2000, -101);
    }

    void positions() {
        QFETCH(int, type);
        QFETCH(QPointF, position);
        QFETCH(QPoint, expected);
        // Qt gives a move NoButton as its button, since no button changed.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        // A drag: moves come with the left button held.
        sendMouse(surface, QEvent::Type(type), position, button, Qt::LeftButton);
        QCOMPARE(QPoint(widget->getMouseX(), widget->getMouseY()), expected);
    }

    // Degrees are the delta divided by 8: 120 gives 15 and 4 gives 0.5, so small steps are not
    // lost to whole notches. The horizontal delta is used when the vertical one is zero; with
    // both, 240 and 120, the result is 15 rather than the sum 45.
    void wheel_data() {
        QTest::addColumn<QPoint>("angleDelta");
        QTest::addColumn<float>("degrees");
        QTest::addRow("one notch forwards") << QPoint(0, 120) << 15.0f;
        QTest::addRow("one notch backwards") << QPoint(0, -120) << -15.0f;
        QTest::addRow("fine-grained") << QPoint(0, 4) << 0.5f;
        QTest::addRow("tilted only") << QPoint(-240, 0) << -30.0f;
        QTest::addRow("both: the vertical turn") << QPoint(240, 120) << 15.0f;
    }

    void wheel() {
        QFETCH(QPoint, angleDelta);
        QFETCH(float, degrees);
        QSignalSpy spy(widget.get(), &ov::OVWidget::wheelRotates);
        sendWheel(surface, angleDelta);
        // One event must give one signal, also when both axes turn.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toFloat(), degrees);
    }

    // Another widget of the window, or another window, takes the focus while
    // a key and a button are held.
    void focusLoss_data() {
        QTest::addColumn<bool>("otherWindow");
        QTest::addColumn<bool>("release");
        QTest::addRow("widget, kept") << false << false;
        QTest::addRow("widget, released") << false << true;
        QTest::addRow("window, kept") << true << false;
        QTest::addRow("window, released") << true << true;
    }

    // Builds its own window, because the focus needs a second widget to move to. The layout makes
    // host and edit children of the window, which deletes them when it leaves scope.
    void focusLoss() {
        OV_SKIP_ON_WAYLAND("activate a window");
        QFETCH(bool, otherWindow);
        QFETCH(bool, release);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* host = new ovtest::Widget;
        auto* edit = new QLineEdit;
        layout->addWidget(host);
        layout->addWidget(edit);
        host->setReleaseInputOnFocusLoss(release);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QObject* gl = eventTarget(*host);
        QVERIFY(gl);
        sendMouse(gl, QEvent::MouseButtonPress, QPointF(5, 5), Qt::RightButton, Qt::RightButton);
        // The press gives the surface the keyboard.
        QTRY_VERIFY(host->hasFocus());
        // Sent after the focus has arrived, so that the key and the button are both held when it
        // is lost.
        sendKey(gl, QEvent::KeyPress, Qt::Key_Left);
        QVERIFY(host->hasKey(ov::KEY_LEFT));

        // Declared outside the branch so that the second window stays open, and active, during the
        // checks below.
        QWidget other;
        if (otherWindow) {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else {
            edit->setFocus();
        }
        QTRY_VERIFY(!host->hasFocus());
        // With release off, both stay held after the focus has gone; with it on, the loss itself
        // clears them, without a release event.
        QCOMPARE(host->hasKey(ov::KEY_LEFT), !release);
        QCOMPARE(host->hasMouseKey(ov::MOUSE_RIGHT), !release);

        // Released elsewhere: the surface never hears of it.
        if (!otherWindow) {
            // The release goes to the line edit, so the host's state must not change: a kept key
            // is still reported as held.
            sendKey(edit, QEvent::KeyRelease, Qt::Key_Left);
            QCOMPARE(host->hasKey(ov::KEY_LEFT), !release);
        }
    }

    // The keys come to the view's direct child, the focus widget of the window
    // on both kinds.
    void keysThroughTheDirectChild() {
        // This is the widget itself, whereas the event target used elsewhere may be a QWindow;
        // keys sent to either must end up in the same held state.
        QWidget* child = surfaceOf(*widget);
        sendKey(child, QEvent::KeyPress, Qt::Key_D);
        QVERIFY(widget->hasKey(Qt::Key_D));
        sendKey(child, QEvent::KeyRelease, Qt::Key_D);
        QVERIFY(!widget->hasKey(Qt::Key_D));
    }

    // The cursor is hidden on the surface, and shown again as the host set
    // it on the view (tst_hostwidget checks what the X server shows).
    void cursor_data() {
        QTest::addColumn<bool>("hostCursor");
        QTest::addRow("host's cursor") << true;
        QTest::addRow("none set") << false;
    }

    void cursor() {
        QFETCH(bool, hostCursor);
        if (hostCursor)
            widget->setCursor(Qt::CrossCursor);
        // Without a cursor set, a widget reports Qt's default arrow.
        const Qt::CursorShape shown = hostCursor ? Qt::CrossCursor : Qt::ArrowCursor;
        QWidget* child = surfaceOf(*widget);
        widget->setShowCursor(false);
        QCOMPARE(child->cursor().shape(), Qt::BlankCursor);
        // Hiding puts the blank cursor on the child and leaves the view's own cursor as it was, so
        // there is nothing to save and restore.
        QCOMPARE(widget->cursor().shape(), shown);
        widget->setShowCursor(true);
        // Showing must unset the child's cursor, not copy the host's shape onto it. With
        // WA_SetCursor clear, the child inherits from the view and follows later changes there.
        QVERIFY(!child->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(child->cursor().shape(), shown);
        QCOMPARE(widget->testAttribute(Qt::WA_SetCursor), hostCursor);
    }

    // setMousePointer moves the X pointer, and the toolkit's move event brings
    // the new position back; the next call measures the user's move from it.
    void warpMovesThePointer() {
        OV_SKIP_ON_WAYLAND("move the pointer (tst_mouselook follows it there)");
        widget->resize(400, 300);
        widget->move(50, 60);
        // A window manager may apply the new size late, and the flip to 299 - y below needs the
        // final height.
        QTRY_COMPARE(surfaceOf(*widget)->size(), QSize(400, 300));
        QCursor::setPos(widget->mapToGlobal(QPoint(5, 5)));
        QTRY_COMPARE(QPoint(widget->getMouseX(), widget->getMouseY()), QPoint(5, 294));
        // Past the 10 ms after the clock origin, the first frame.
        QTest::qWait(30);

        widget->setMousePointer(200, 100);
        // The delta is the last known position minus the target, in upward coordinates: the
        // pointer was at (5, 294), so the call gives -195 and 194.
        QCOMPARE(widget->getMouseDeltaX(), 5.0 - 200.0);
        QCOMPARE(widget->getMouseDeltaY(), 294.0 - 100.0);
        QCOMPARE(QCursor::pos(), widget->mapToGlobal(QPoint(200, 299 - 100)));
        // Waits for the move event of the warp. Until it has arrived, the stored position is the
        // old one, and the next delta would be measured from there.
        QTRY_COMPARE(QPoint(widget->getMouseX(), widget->getMouseY()), QPoint(200, 100));

        QCursor::setPos(widget->mapToGlobal(QPoint(207, 299 - 97)));
        QTRY_COMPARE(QPoint(widget->getMouseX(), widget->getMouseY()), QPoint(207, 97));
        QTest::qWait(15);
        widget->setMousePointer(200, 100);
        // The short move alone does not cover 25 pixels: both samples count.
        QCOMPARE(float(widget->getMouseDeltaX()), (-195.0f + 7.0f) / 2);
        QCOMPARE(float(widget->getMouseDeltaY()), (194.0f - 3.0f) / 2);
        QTRY_COMPARE(QPoint(widget->getMouseX(), widget->getMouseY()), QPoint(200, 100));
    }

    // The deltas are measured against the requested target, not against where the pointer can go:
    // the largest int in x gives about -2.1e9 and the smallest in y about 2.1e9. The y difference
    // does not fit a 32-bit int, so the subtraction has to be done in a wider type.
    void farTargetIsClamped() {
        OV_SKIP_ON_WAYLAND("move the pointer");
        QTest::qWait(30);
        widget->setMousePointer(std::numeric_limits<int>::max(), std::numeric_limits<int>::min());
        QVERIFY(widget->getMouseDeltaX() < -2.0e9);
        QVERIFY(widget->getMouseDeltaY() > 2.0e9);
    }
};

OV_TEST_MAIN(InputTest)
#include "tst_input.moc"
