// The view's input as its host sees it, from real X input driven with
// xdotool: event filters on the widget, a subclass's handlers and the parents
// get each event in their own coordinates; shortcuts of the window still
// fire; a paused view can draw on input. The tests take the keyboard focus
// and place the pointer, so they need the display to themselves.

#include "support/Await.h"
#include "support/LeakCheck.h"
#include "support/NoopListener.h"
#include "support/Surface.h"
#include "support/Xdotool.h"

#include <ov/widget/OVWidget.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QShortcut>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using ovtest::xdotool;

bool isInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

QPoint positionOf(const QEvent* event) {
    if (event->type() == QEvent::Wheel)
        return static_cast<const QWheelEvent*>(event)->position().toPoint();
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return static_cast<const QMouseEvent*>(event)->position().toPoint();
#else
    return static_cast<const QMouseEvent*>(event)->localPos().toPoint();
#endif
}

// "KeyPress 0x41", "MouseButtonPress 37,21": the type, and the key or the
// position.
QString describe(const QEvent* event) {
    const QString type =
        QString::fromLatin1(QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type()));
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        return type +
               QStringLiteral(" 0x%1").arg(static_cast<const QKeyEvent*>(event)->key(), 0, 16);
    const QPoint at = positionOf(event);
    return type + QStringLiteral(" %1,%2").arg(at.x()).arg(at.y());
}

// The same log with every position moved by `offset`.
QStringList moved(const QStringList& log, QPoint offset) {
    QStringList result;
    for (const QString& entry : log) {
        const QStringList parts = entry.split(QLatin1Char(' '));
        const QStringList xy = parts.at(1).split(QLatin1Char(','));
        if (xy.size() != 2) {
            result << entry;
            continue;
        }
        result << QStringLiteral("%1 %2,%3")
                      .arg(parts.at(0))
                      .arg(xy.at(0).toInt() + offset.x())
                      .arg(xy.at(1).toInt() + offset.y());
    }
    return result;
}

const QString marker = QStringLiteral("KeyPress 0x%1").arg(int(Qt::Key_F12), 0, 16);

// Everything logged before the marker key.
QStringList beforeMarker(const QStringList& log) {
    return log.mid(0, int(log.indexOf(marker)));
}

// Logs the input that passes it, and consumes what it is told to.
class Filter : public QObject {
public:
    QStringList log;
    std::function<bool(const QEvent*)> consume;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!isInput(event))
            return false;
        log << describe(event);
        return consume && consume(event);
    }
};

// A host's view: logs what reaches its handlers, and accepts it or leaves it
// ignored as the base class does.
class View : public ov::OVWidget {
public:
    explicit View(SurfaceKind kind) : OVWidget(kind) {
        if (ovtest::renderThread())
            setRenderThread(true);
    }
    QStringList log;
    bool accepting = false;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        take(event, [&] { OVWidget::keyPressEvent(event); });
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        take(event, [&] { OVWidget::keyReleaseEvent(event); });
    }
    void mousePressEvent(QMouseEvent* event) override {
        take(event, [&] { OVWidget::mousePressEvent(event); });
    }
    // Not passed to the base class, which would call mousePressEvent.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        take(event, [&] { event->ignore(); });
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        take(event, [&] { OVWidget::mouseReleaseEvent(event); });
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        take(event, [&] { OVWidget::mouseMoveEvent(event); });
    }
    void wheelEvent(QWheelEvent* event) override {
        take(event, [&] { OVWidget::wheelEvent(event); });
    }

private:
    void take(QEvent* event, const std::function<void()>& base) {
        log << describe(event);
        if (accepting)
            event->accept();
        else
            base();
    }
};

// The window around the view: logs the input that comes up to it.
class Window : public QWidget {
public:
    QStringList log;

protected:
    bool event(QEvent* event) override {
        if (isInput(event))
            log << describe(event);
        return QWidget::event(event);
    }
};

// What the frames of a paused view saw.
class Frames : public ovtest::NoopListener {
public:
    void render(ov::OVRenderArea& area) override {
        ++count;
        keyHeld = area.hasKey(Qt::Key_A);
        buttonHeld = area.hasMouseKey(ov::MOUSE_LEFT);
        mouse = QPoint(area.getMouseX(), area.getMouseY());
    }

    int count = 0;
    bool keyHeld = false;
    bool buttonHeld = false;
    QPoint mouse;
};

QStringList args(const QString& line) {
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class HostInputTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Window> window;
    View* view = nullptr;
    Frames* frames = nullptr;
    Filter filter;
    // Where the tests point, in the view's coordinates (top-left origin).
    const QPoint spot{37, 21};

    QString screen(QPoint local) const {
        const QPoint at = view->mapToGlobal(local);
        return QStringLiteral("%1 %2").arg(at.x()).arg(at.y());
    }

    bool hasKeyboard() const { return view->hasFocus(); }

    // Everything sent before it has arrived once the filter logs the marker.
    bool markerSeen() {
        const int from = int(filter.log.size());
        return xdotool(args(QStringLiteral("keydown --delay 0 F12"))) &&
               ovtest::await([&] { return filter.log.indexOf(marker, from) >= 0; }, 20000);
    }

    void clearLogs() {
        filter.log.clear();
        view->log.clear();
        window->log.clear();
    }

    // A view in a window, away from the window's corner so that the two
    // coordinates differ, holding the keyboard with the pointer at `spot`.
    void show(bool paused) {
        filter.log.clear();
        window = std::make_unique<Window>();
        window->setMouseTracking(true); // for the moves the view leaves to it
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(23, 31, 9, 9);
        view = new View(ovtest::surfaceKind());
        layout->addWidget(view);
        frames = new Frames;
        view->addRenderListener(*frames);
        view->installEventFilter(&filter);
        window->resize(400, 300);
        window->move(100, 100);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QVERIFY(ovtest::await([this] { return frames->count > 0; }, 20000));
        if (!paused)
            view->renderPeriodically(1.0f / 60.0f);
        // Far from the spot, so that no click there makes a double click.
        QVERIFY(xdotool(args(QStringLiteral("mousemove ") + screen(QPoint(150, 120)) +
                             QStringLiteral(" click 1 mousemove ") + screen(spot))));
        QVERIFY(ovtest::await([this] { return hasKeyboard(); }, 20000));
        QVERIFY(markerSeen());
        QVERIFY(xdotool(args(QStringLiteral("keyup --delay 0 F12"))));
        QVERIFY(ovtest::await([this] { return !view->hasKey(ov::KEY_F12); }, 20000));
        clearLogs();
    }

    // The frames drawn once every frame asked for so far has come: a request
    // is a posted call, so a call posted after it runs after its frame.
    int settledFrames() {
        bool ran = false;
        QMetaObject::invokeMethod(
            view, [&ran] { ran = true; }, Qt::QueuedConnection);
        if (!ovtest::await([&ran] { return ran; }, 20000))
            return -1;
        return frames->count;
    }

    // No frame is on its way: none comes between two such calls.
    bool still() {
        const int settled = settledFrames();
        return settled >= 0 && settledFrames() == settled;
    }

    // The frames that input asked for are over, and no more come: on the
    // render thread those may still be drawing after a turn of the GUI
    // thread's.
    bool settles() {
        return ovtest::await([&] { return still(); }, 20000);
    }

private Q_SLOTS:
    void initTestCase() {
        if (!xdotool({QStringLiteral("version")}))
            QSKIP("xdotool is not installed");
    }

    void cleanup() {
        xdotool(args(QStringLiteral("keyup --delay 0 a keyup --delay 0 F12 keyup --delay 0 "
                                    "ctrl keyup --delay 0 k mouseup 1")));
        filter.consume = nullptr;
        window.reset();
        view = nullptr;
        frames = nullptr;
    }

    // Each kind of event reaches the view's filter and handlers at the
    // view's coordinates, and, left ignored, the window at its own.
    void eachEvent_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("seen");
        QTest::addColumn<bool>("accepting");
        const QString a = QStringLiteral(" 0x") + QString::number(int(Qt::Key_A), 16);
        const QString press = QStringLiteral("MouseButtonPress 37,21");
        const QString release = QStringLiteral("MouseButtonRelease 37,21");
        const struct {
            const char* name;
            QString input;
            QStringList seen;
        } rows[] = {
            {"key",
             QStringLiteral("keydown --delay 0 a keyup --delay 0 a"),
             {QStringLiteral("KeyPress") + a, QStringLiteral("KeyRelease") + a}},
            {"click", QStringLiteral("mousedown 1 mouseup 1"), {press, release}},
            {"right click", QStringLiteral("mousedown 3 mouseup 3"), {press, release}},
            {"double click",
             QStringLiteral("click --repeat 2 --delay 60 1"),
             {press, release, QStringLiteral("MouseButtonDblClick 37,21"), release}},
            {"move",
             QStringLiteral("mousemove_relative 40 25"),
             {QStringLiteral("MouseMove 77,46")}},
            {"drag",
             QStringLiteral("mousedown 1 mousemove_relative 40 25 mouseup 1"),
             {press, QStringLiteral("MouseMove 77,46"),
              QStringLiteral("MouseButtonRelease 77,46")}},
            {"wheel", QStringLiteral("click 5"), {QStringLiteral("Wheel 37,21")}},
        };
        for (const auto& row : rows)
            for (bool accepting : {false, true})
                QTest::addRow("%s, %s", row.name, accepting ? "accepted" : "ignored")
                    << row.input << row.seen << accepting;
    }

    void eachEvent() {
        QFETCH(QString, input);
        QFETCH(QStringList, seen);
        QFETCH(bool, accepting);
        show(false);
        if (QTest::currentTestFailed())
            return;
        view->accepting = accepting;
        QVERIFY(xdotool(args(input)));
        QVERIFY(markerSeen());
        QCOMPARE(beforeMarker(filter.log), seen);
        QCOMPARE(beforeMarker(view->log), seen);
        // A key the view accepts goes no further, one it ignores goes up.
        QCOMPARE(beforeMarker(window->log), accepting ? QStringList() : moved(seen, view->pos()));
        QVERIFY(!view->hasMouseKey(ov::MOUSE_LEFT) && !view->hasKey(Qt::Key_A));
    }

    // Tab is a key of the view's on both kinds: the view keeps the keyboard,
    // and the release comes back to it.
    void tabStaysInTheView() {
        show(false);
        if (QTest::currentTestFailed())
            return;
        auto* edit = new QLineEdit;
        window->layout()->addWidget(edit);
        edit->show();
        QVERIFY(xdotool(args(QStringLiteral("keydown --delay 0 Tab"))));
        QVERIFY(ovtest::await([this] { return view->hasKey(Qt::Key_Tab); }, 20000));
        QVERIFY(xdotool(args(QStringLiteral("keyup --delay 0 Tab"))));
        QVERIFY(markerSeen());
        QVERIFY(!view->hasKey(Qt::Key_Tab));
        QVERIFY(hasKeyboard());
        QVERIFY(!edit->hasFocus());
        const QString tab = QStringLiteral(" 0x") + QString::number(int(Qt::Key_Tab), 16);
        const auto keys = [](const QStringList& log) {
            return beforeMarker(log).filter(QRegularExpression(QStringLiteral("^Key")));
        };
        QCOMPARE(keys(filter.log), QStringList({QStringLiteral("KeyPress") + tab,
                                                QStringLiteral("KeyRelease") + tab}));
        QCOMPARE(keys(window->log), QStringList());
    }

    // The input state records what the handlers get: the position too.
    void positionInTheState() {
        show(false);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(xdotool(args(QStringLiteral("mousemove_relative 40 25"))));
        QVERIFY(ovtest::await([this] { return !filter.log.isEmpty(); }, 20000));
        QCOMPARE(QPoint(view->getMouseX(), view->getMouseY()),
                 QPoint(spot.x() + 40, view->height() - 1 - (spot.y() + 25)));
    }

    // What a filter on the view consumes stays out of the input state and
    // the handlers.
    void consumed_data() {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("type");
        QTest::addRow("key") << "keydown --delay 0 a" << int(QEvent::KeyPress);
        QTest::addRow("button") << "mousedown 1" << int(QEvent::MouseButtonPress);
        QTest::addRow("wheel") << "click 4" << int(QEvent::Wheel);
    }

    void consumed() {
        QFETCH(QString, press);
        QFETCH(int, type);
        show(false);
        if (QTest::currentTestFailed())
            return;
        QSignalSpy wheel(view, &ov::OVWidget::wheelRotates);
        filter.consume = [type](const QEvent* event) {
            return event->type() == type &&
                   (type != QEvent::KeyPress ||
                    static_cast<const QKeyEvent*>(event)->key() == Qt::Key_A);
        };
        QVERIFY(xdotool(args(press)));
        QVERIFY(markerSeen());
        QCOMPARE(beforeMarker(filter.log).size(), 1);
        QVERIFY(!view->hasKey(Qt::Key_A));
        QVERIFY(!view->hasMouseKey(ov::MOUSE_LEFT));
        QCOMPARE(wheel.count(), 0);
        QCOMPARE(beforeMarker(view->log), QStringList());
        QCOMPARE(beforeMarker(window->log), QStringList());
        // The filter lets the marker through: what it passes is recorded.
        QVERIFY(view->hasKey(ov::KEY_F12));
    }

    // Shortcuts of the window and of the application fire while the view
    // has the keyboard.
    void shortcuts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addRow("window shortcut") << "shortcut";
        QTest::addRow("action of the window") << "action";
        QTest::addRow("application shortcut") << "application";
    }

    void shortcuts() {
        QFETCH(QString, kind);
        show(false);
        if (QTest::currentTestFailed())
            return;
        int fired = 0;
        const QKeySequence keys(Qt::CTRL | Qt::Key_K);
        if (kind == QLatin1String("action")) {
            auto* action = new QAction(window.get());
            action->setShortcut(keys);
            window->addAction(action);
            connect(action, &QAction::triggered, this, [&] { ++fired; });
        } else {
            auto* shortcut = new QShortcut(keys, window.get());
            if (kind == QLatin1String("application"))
                shortcut->setContext(Qt::ApplicationShortcut);
            connect(shortcut, &QShortcut::activated, this, [&] { ++fired; });
        }
        QVERIFY(hasKeyboard());
        QVERIFY(xdotool(args(QStringLiteral("key --delay 0 ctrl+k"))));
        QVERIFY(ovtest::await([&] { return fired == 1; }, 20000));
        QVERIFY(markerSeen());
        QCOMPARE(fired, 1);
        QVERIFY(hasKeyboard());
    }

    // With the timer stopped, input draws frames only with frame-on-input,
    // each frame after the input it follows, and none while input is still.
    void frameOnInput_data() {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("sees");
        QTest::addColumn<bool>("on");
        for (bool on : {true, false}) {
            const char* state = on ? "on" : "off";
            QTest::addRow("key press, %s", state) << ""
                                                  << "keydown --delay 0 a"
                                                  << "key" << on;
            QTest::addRow("key release, %s", state) << "keydown --delay 0 a"
                                                    << "keyup --delay 0 a"
                                                    << "no key" << on;
            QTest::addRow("drag, %s", state) << "mousedown 1"
                                             << "mousemove_relative 15 10"
                                             << "drag" << on;
            QTest::addRow("wheel, %s", state) << ""
                                              << "click 4"
                                              << "wheel" << on;
        }
    }

    void frameOnInput() {
        QFETCH(QString, setUp);
        QFETCH(QString, input);
        QFETCH(QString, sees);
        QFETCH(bool, on);
        show(true);
        if (QTest::currentTestFailed())
            return;
        view->setFrameOnInput(on);
        QSignalSpy wheel(view, &ov::OVWidget::wheelRotates);
        const QPoint dragged(spot.x() + 15, view->height() - 1 - (spot.y() + 10));
        const auto state = [&](bool held, bool button, QPoint mouse, int wheels) {
            if (sees == QLatin1String("key"))
                return held;
            if (sees == QLatin1String("no key"))
                return !held;
            if (sees == QLatin1String("drag"))
                return button && mouse == dragged;
            return wheels == 1;
        };
        if (!setUp.isEmpty()) {
            QVERIFY(xdotool(args(setUp)));
            QVERIFY(ovtest::await([&] { return !filter.log.isEmpty(); }, 20000));
        }
        QVERIFY(settles());
        const int before = settledFrames();
        QVERIFY(xdotool(args(input)));
        if (on) {
            // A frame that sees what the input did.
            QVERIFY(ovtest::await(
                [&] {
                    return frames->count > before && state(frames->keyHeld, frames->buttonHeld,
                                                           frames->mouse, int(wheel.count()));
                },
                20000));
        } else {
            QVERIFY(ovtest::await(
                [&] {
                    return state(view->hasKey(Qt::Key_A), view->hasMouseKey(ov::MOUSE_LEFT),
                                 QPoint(view->getMouseX(), view->getMouseY()), int(wheel.count()));
                },
                20000));
            QCOMPARE(settledFrames(), before);
        }
        QVERIFY(settles());
    }
};

OV_TEST_MAIN(HostInputTest)
#include "tst_hostinput.moc"
