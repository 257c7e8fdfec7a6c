// The view is a widget to its host on both kinds, from real X input driven
// with xdotool: context menus, drops, hover, tooltips, What's This and status
// tips reach a subclass's handlers, a host's event filter and the policy's
// signal; the view holds the keyboard as a widget does; the cursor over it
// is the host's; and a grab of the window shows what the screen shows. The
// tests take the keyboard focus and the pointer, so they need the display to
// themselves.

#include "support/Await.h"
#include "support/LeakCheck.h"
#include "support/NoopListener.h"
#include "support/Platform.h"
#include "support/Surface.h"
#include "support/XCursor.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaEnum>
#include <QMimeData>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Runs one xdotool command line while the event loop goes on, as a drag's
// own loop needs.
bool xdotool(const QString& line) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    if (!ovtest::await([&] { return process.state() == QProcess::NotRunning; }, 60000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok)
        qWarning("xdotool %s failed: %s", qPrintable(line),
                 process.readAllStandardError().constData());
    return ok;
}

const QColor frameColour(0, 153, 51);
const QColor childColour(204, 0, 0);

// Every frame fills the surface with one colour.
class Fill : public ovtest::NoopListener {
public:
    void render(ov::OVRenderArea& area) override {
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        gl->glBindFramebuffer(GL_FRAMEBUFFER, area.getDefaultFramebuffer());
        gl->glViewport(0, 0, area.getFramebufferWidth(), area.getFramebufferHeight());
        gl->glClearColor(float(frameColour.redF()), float(frameColour.greenF()),
                         float(frameColour.blueF()), 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
};

bool logged(const QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
        return true;
    default:
        return false;
    }
}

QString nameOf(const QEvent* event) {
    return QString::fromLatin1(QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type()));
}

// A drag moves over the view many times: one entry for a run of moves.
void note(QStringList& log, const QString& entry) {
    if (entry == QLatin1String("DragMove") && !log.isEmpty() && log.last() == entry)
        return;
    log << entry;
}

// The host's filter on the view.
class Filter : public QObject {
public:
    QStringList log;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (logged(event))
            note(log, nameOf(event));
        return false;
    }
};

// A host's view: logs what reaches its handlers.
class View : public ov::OVWidget {
public:
    explicit View(SurfaceKind kind) : OVWidget(kind) {
        if (ovtest::renderThread())
            setRenderThread(true);
    }
    QStringList log;
    QPoint menuAt;

protected:
    bool event(QEvent* event) override {
        // The help events have no handler of their own.
        if (event->type() == QEvent::ToolTip || event->type() == QEvent::WhatsThis)
            log << nameOf(event);
        return OVWidget::event(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        log << nameOf(event);
        menuAt = event->pos();
        event->accept();
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        log << nameOf(event);
        if (event->mimeData()->hasText())
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        note(log, nameOf(event));
        event->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent* event) override { log << nameOf(event); }
    void dropEvent(QDropEvent* event) override {
        log << nameOf(event) + QLatin1Char(' ') + event->mimeData()->text();
        event->acceptProposedAction();
    }
    void focusInEvent(QFocusEvent* event) override {
        log << nameOf(event);
        OVWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        log << nameOf(event);
        OVWidget::focusOutEvent(event);
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    void enterEvent(QEnterEvent* event) override{
#else
    void enterEvent(QEvent* event) override {
#endif
        log << nameOf(event);
    OVWidget::enterEvent(event);
} void leaveEvent(QEvent* event) override {
    log << nameOf(event);
    OVWidget::leaveEvent(event);
}
}; // namespace

// Starts a drag of text at a press, as an editor's asset list does.
class Source : public QLabel {
public:
    Source() : QLabel(QStringLiteral("asset")) { setFixedSize(120, 40); }
    bool dragged = false;
    Qt::DropAction result = Qt::IgnoreAction;

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setText(QStringLiteral("cube.obj"));
        drag->setMimeData(data);
        result = drag->exec(Qt::CopyAction);
        dragged = true;
    }
};

} // namespace

class HostWidgetTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QMainWindow> window;
    QLineEdit* before = nullptr; // before the view in the focus chain
    QLineEdit* after = nullptr;
    Source* source = nullptr;
    QWidget* reference = nullptr; // a plain widget, for the cursors
    View* view = nullptr;
    Filter filter;
    const QPoint spot{37, 21}; // in the view

    QString at(QWidget* widget, QPoint local) const {
        const QPoint global = widget->mapToGlobal(local);
        return QStringLiteral("%1 %2").arg(global.x()).arg(global.y());
    }

    QString centreOf(QWidget* widget) const { return at(widget, widget->rect().center()); }

    void clearLogs() {
        filter.log.clear();
        view->log.clear();
    }

    bool pointAt(QWidget* widget, QPoint local) {
        return xdotool(QStringLiteral("mousemove ") + at(widget, local));
    }

    // The view among other widgets in an editor's window, drawing, with the
    // keyboard in the line edit before it and the pointer on that edit.
    void show() {
        window = std::make_unique<QMainWindow>();
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        before = new QLineEdit;
        source = new Source;
        reference = new QWidget;
        reference->setFixedSize(60, 30);
        view = new View(ovtest::surfaceKind());
        after = new QLineEdit;
        for (QWidget* widget :
             {static_cast<QWidget*>(before), static_cast<QWidget*>(source), reference,
              static_cast<QWidget*>(view), static_cast<QWidget*>(after)})
            layout->addWidget(widget);
        window->setCentralWidget(central);
        window->statusBar();
        view->addRenderListener(*new Fill);
        view->installEventFilter(&filter);
        view->setToolTip(QStringLiteral("the view's tip"));
        view->setStatusTip(QStringLiteral("the view's status"));
        view->setWhatsThis(QStringLiteral("the view's help"));
        window->resize(500, 560);
        window->move(60, 60);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        view->renderPeriodically(1.0f / 60.0f);
        QVERIFY(
            xdotool(QStringLiteral("mousemove ") + centreOf(before) + QStringLiteral(" click 1")));
        QVERIFY(ovtest::await([this] { return before->hasFocus(); }, 20000));
        clearLogs();
    }

    // What the toolkit delivers last is in once a key sent after it has come.
    bool settled() {
        QObject* target = QApplication::focusWidget();
        if (!target)
            return false;
        bool seen = false;
        class Marker : public QObject {
        public:
            bool* seen;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::KeyRelease &&
                    static_cast<QKeyEvent*>(event)->key() == Qt::Key_F12)
                    *seen = true;
                return false;
            }
        } marker;
        marker.seen = &seen;
        qApp->installEventFilter(&marker);
        const bool ok = xdotool(QStringLiteral("key --delay 0 F12")) &&
                        ovtest::await([&] { return seen; }, 20000);
        qApp->removeEventFilter(&marker);
        return ok;
    }

private Q_SLOTS:
    void initTestCase() {
        if (!xdotool(QStringLiteral("version")))
            QSKIP("xdotool is not installed");
    }

    void init() { show(); }

    void cleanup() {
        xdotool(QStringLiteral("mouseup 1 keyup --delay 0 ctrl"));
        QWhatsThis::leaveWhatsThisMode();
        QToolTip::hideText();
        window.reset();
        view = nullptr;
    }

    // A right click or the menu key: the policy decides between the
    // subclass's handler and the signal; the filter sees the event either way.
    void contextMenu_data() {
        QTest::addColumn<int>("policy");
        QTest::addColumn<bool>("key");
        QTest::addColumn<bool>("handler");
        QTest::addColumn<bool>("signal");
        for (bool key : {false, true}) {
            const char* trigger = key ? "menu key" : "right click";
            QTest::addRow("%s, default policy", trigger)
                << int(Qt::DefaultContextMenu) << key << true << false;
            QTest::addRow("%s, custom menu", trigger)
                << int(Qt::CustomContextMenu) << key << false << true;
            QTest::addRow("%s, prevented", trigger)
                << int(Qt::PreventContextMenu) << key << false << false;
        }
    }

    void contextMenu() {
        QFETCH(int, policy);
        QFETCH(bool, key);
        QFETCH(bool, handler);
        QFETCH(bool, signal);
        view->setContextMenuPolicy(Qt::ContextMenuPolicy(policy));
        QSignalSpy requested(view, &QWidget::customContextMenuRequested);
        QVERIFY(pointAt(view, spot));
        if (key) {
            QVERIFY(xdotool(QStringLiteral("click 1")));
            QVERIFY(ovtest::await([this] { return view->hasFocus(); }, 20000));
        }
        clearLogs();
        QVERIFY(xdotool(key ? QStringLiteral("key --delay 0 Menu") : QStringLiteral("click 3")));
        QVERIFY(ovtest::await([&] { return filter.log.contains(QStringLiteral("ContextMenu")); },
                              20000));
        QVERIFY(settled());
        QCOMPARE(filter.log.filter(QStringLiteral("ContextMenu")).size(), 1);
        QCOMPARE(view->log.contains(QStringLiteral("ContextMenu")), handler);
        QCOMPARE(requested.count(), signal ? 1 : 0);
        // A click's menu opens where it was.
        if (!key && handler)
            QCOMPARE(view->menuAt, spot);
        if (!key && signal)
            QCOMPARE(requested.at(0).at(0).toPoint(), spot);
    }

    // Over the view and out: enter and leave on both sides, the status tip in
    // the window's bar, and the tooltip once the pointer rests.
    void hover() {
        QStatusBar* bar = window->statusBar();
        QVERIFY(pointAt(view, spot));
        QVERIFY(ovtest::await([this] { return view->underMouse(); }, 20000));
        QCOMPARE(filter.log.value(0), QStringLiteral("Enter"));
        QCOMPARE(view->log.value(0), QStringLiteral("Enter"));
        QCOMPARE(bar->currentMessage(), view->statusTip());
        QVERIFY(ovtest::await([] { return QToolTip::isVisible(); }, 20000));
        QCOMPARE(QToolTip::text(), view->toolTip());
        QVERIFY(filter.log.contains(QStringLiteral("ToolTip")));
        QVERIFY(view->log.contains(QStringLiteral("ToolTip")));
        QVERIFY(pointAt(after, after->rect().center()));
        QVERIFY(ovtest::await([this] { return !view->underMouse(); }, 20000));
        QCOMPARE(filter.log.filter(QRegularExpression(QStringLiteral("Enter|Leave"))),
                 QStringList({QStringLiteral("Enter"), QStringLiteral("Leave")}));
        QCOMPARE(view->log.filter(QRegularExpression(QStringLiteral("Enter|Leave"))),
                 QStringList({QStringLiteral("Enter"), QStringLiteral("Leave")}));
        QVERIFY(bar->currentMessage().isEmpty());
    }

    // In What's This mode a click on the view shows its help.
    void whatsThis() {
        QVERIFY(pointAt(view, spot));
        QWhatsThis::enterWhatsThisMode();
        QVERIFY(xdotool(QStringLiteral("click 1")));
        QVERIFY(ovtest::await([] { return !QWhatsThis::inWhatsThisMode(); }, 20000));
        QCOMPARE(filter.log.filter(QStringLiteral("WhatsThis")).size(), 1);
        QCOMPARE(view->log.filter(QStringLiteral("WhatsThis")).size(), 1);
        // The help shows in a popup of its own.
        QVERIFY(ovtest::await(
            [] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->isVisible() && top->inherits("QWhatsThat"))
                        return true;
                return false;
            },
            20000));
    }

    // Text dragged from another widget of the window with the mouse: the
    // view's acceptDrops decides whether it comes to the view.
    void drop_data() {
        QTest::addColumn<bool>("accept");
        QTest::addRow("accepting drops") << true;
        QTest::addRow("not accepting drops") << false;
    }

    void drop() {
        QFETCH(bool, accept);
        view->setAcceptDrops(accept);
        const QString line = QStringLiteral("mousemove ") + centreOf(source) +
                             QStringLiteral(" mousedown 1 sleep 0.3 mousemove ") +
                             at(source, source->rect().center() + QPoint(20, 10)) +
                             QStringLiteral(" sleep 0.3 mousemove ") + at(view, spot) +
                             QStringLiteral(" sleep 0.3 mousemove ") +
                             at(view, spot + QPoint(15, 10)) +
                             QStringLiteral(" sleep 0.3 mouseup 1");
        QVERIFY(xdotool(line));
        QVERIFY(ovtest::await([this] { return source->dragged; }, 20000));
        const QStringList drops = {QStringLiteral("DragEnter"), QStringLiteral("DragMove"),
                                   QStringLiteral("Drop")};
        const QStringList dropped = {QStringLiteral("DragEnter"), QStringLiteral("DragMove"),
                                     QStringLiteral("Drop cube.obj")};
        const auto drags = [](const QStringList& log) {
            return log.filter(QRegularExpression(QStringLiteral("^Drag|^Drop")));
        };
        QCOMPARE(drags(filter.log), accept ? drops : QStringList());
        QCOMPARE(drags(view->log), accept ? dropped : QStringList());
        QCOMPARE(source->result, accept ? Qt::CopyAction : Qt::IgnoreAction);
    }

    // Into the view by a click or by Tab and out again, by a click elsewhere
    // or to another window: one focus event each way on both sides; while it
    // has the keyboard the view has the focus and its widget shortcuts fire.
    void focus_data() {
        QTest::addColumn<QString>("into");
        QTest::addColumn<QString>("away");
        for (const char* into : {"click", "tab", "backtab"})
            for (const char* away : {"click elsewhere", "another window"})
                QTest::addRow("%s, %s", into, away) << into << away;
    }

    void focus() {
        QFETCH(QString, into);
        QFETCH(QString, away);
        int fired = 0;
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), view);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [&] { ++fired; });
        if (into == QLatin1String("click")) {
            QVERIFY(xdotool(QStringLiteral("mousemove ") + at(view, spot) +
                            QStringLiteral(" click 1")));
        } else if (into == QLatin1String("tab")) {
            QVERIFY(xdotool(QStringLiteral("key --delay 0 Tab")));
        } else {
            QVERIFY(xdotool(QStringLiteral("mousemove ") + centreOf(after) +
                            QStringLiteral(" click 1")));
            QVERIFY(ovtest::await([this] { return after->hasFocus(); }, 20000));
            QVERIFY(settled());
            clearLogs();
            QVERIFY(xdotool(QStringLiteral("key --delay 0 shift+Tab")));
        }
        QVERIFY(ovtest::await([this] { return view->hasFocus(); }, 20000));
        // The focus widget is the view's focus proxy, which is in the view.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus == view || (focus == view->focusProxy() && view->isAncestorOf(focus)));
        QVERIFY(xdotool(QStringLiteral("key --delay 0 ctrl+k")));
        QVERIFY(ovtest::await([&] { return fired == 1; }, 20000));
        // More clicks and keys leave the focus where it is.
        QVERIFY(xdotool(QStringLiteral("mousemove ") + at(view, spot + QPoint(30, 20)) +
                        QStringLiteral(" click 1 key --delay 0 Tab")));
        QVERIFY(settled());
        QVERIFY(view->hasFocus());
        const QStringList in = {QStringLiteral("FocusIn")};
        const auto focusEvents = [](const QStringList& log) {
            return log.filter(QRegularExpression(QStringLiteral("^Focus")));
        };
        QCOMPARE(focusEvents(filter.log), in);
        QCOMPARE(focusEvents(view->log), in);

        QWidget other;
        if (away == QLatin1String("click elsewhere")) {
            QVERIFY(xdotool(QStringLiteral("mousemove ") + centreOf(before) +
                            QStringLiteral(" click 1")));
            QVERIFY(ovtest::await([this] { return before->hasFocus(); }, 20000));
        } else {
            other.move(700, 60);
            other.resize(200, 100);
            other.show();
            QVERIFY(QTest::qWaitForWindowExposed(&other));
            QVERIFY(
                xdotool(QStringLiteral("windowfocus --sync ") + QString::number(other.winId())));
            QVERIFY(ovtest::await([&] { return other.isActiveWindow(); }, 20000));
        }
        QVERIFY(ovtest::await([this] { return !view->hasFocus(); }, 20000));
        if (away == QLatin1String("click elsewhere"))
            QVERIFY(settled());
        const QStringList inAndOut = {QStringLiteral("FocusIn"), QStringLiteral("FocusOut")};
        QCOMPARE(focusEvents(filter.log), inAndOut);
        QCOMPARE(focusEvents(view->log), inAndOut);
        if (away == QLatin1String("click elsewhere")) {
            QVERIFY(xdotool(QStringLiteral("key --delay 0 ctrl+k")));
            QVERIFY(settled());
            QCOMPARE(fired, 1);
            return;
        }
        // Back to this window: the view has the keyboard again.
        QVERIFY(xdotool(QStringLiteral("windowfocus --sync ") + QString::number(window->winId())));
        QVERIFY(ovtest::await([this] { return view->hasFocus(); }, 20000));
        QCOMPARE(focusEvents(view->log), inAndOut + in);
        QVERIFY(xdotool(QStringLiteral("key --delay 0 ctrl+k")));
        QVERIFY(ovtest::await([&] { return fired == 2; }, 20000));
    }

    // The cursor over the view as the X server shows it, against the same
    // shape over a plain widget: the host's, hidden by a listener, and the
    // host's again once shown.
    void cursor_data() {
        QTest::addColumn<int>("host");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("shown");
        const int none = -1;
        QTest::addRow("host's cursor") << int(Qt::CrossCursor) << "" << int(Qt::CrossCursor);
        QTest::addRow("no cursor set") << none << "" << int(Qt::ArrowCursor);
        QTest::addRow("hidden") << int(Qt::CrossCursor) << "hide" << int(Qt::BlankCursor);
        QTest::addRow("hidden and shown")
            << int(Qt::CrossCursor) << "hide show" << int(Qt::CrossCursor);
        QTest::addRow("hidden and shown, none set") << none << "hide show" << int(Qt::ArrowCursor);
        QTest::addRow("unset by the host")
            << int(Qt::CrossCursor) << "unset" << int(Qt::ArrowCursor);
        QTest::addRow("set while hidden") << none << "hide set show" << int(Qt::CrossCursor);
    }

    void cursor() {
        QFETCH(int, host);
        QFETCH(QString, steps);
        QFETCH(int, shown);
        if (ovtest::onWayland())
            QSKIP("the compositor shows the cursor, not the X server");
        if (host >= 0)
            view->setCursor(Qt::CursorShape(host));
        for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("hide"))
                view->setShowCursor(false);
            else if (step == QLatin1String("show"))
                view->setShowCursor(true);
            else if (step == QLatin1String("unset"))
                view->unsetCursor();
            else
                view->setCursor(Qt::CrossCursor);
        }
        // The render thread's calls are carried out on the GUI thread later.
        QVERIFY(settled());
        reference->setCursor(Qt::CursorShape(shown));
        QVERIFY(pointAt(reference, reference->rect().center()));
        QByteArray expected;
        QVERIFY(ovtest::await(
            [&] {
                expected = ovtest::cursorOnScreen();
                return !expected.isEmpty();
            },
            20000));
        // Wait for the server to show the reference's, then the view's.
        QVERIFY(settled());
        expected = ovtest::cursorOnScreen();
        QVERIFY(pointAt(view, spot));
        QVERIFY(ovtest::await([&] { return ovtest::cursorOnScreen() == expected; }, 20000));
        QVERIFY(pointAt(view, spot + QPoint(40, 30)));
        QVERIFY(settled());
        QCOMPARE(ovtest::cursorOnScreen(), expected);
    }

    // A child of the view and a sibling raised over a corner of it: the
    // window grab shows what the screen shows. The native window hides both
    // where they lie over it; the widget surface shows them.
    void grabShowsTheScreen() {
        if (ovtest::onWayland())
            QSKIP("Wayland lets no client read the screen");
        const auto filled = [](QWidget* widget) {
            widget->setAutoFillBackground(true);
            QPalette palette = widget->palette();
            palette.setColor(QPalette::Window, childColour);
            widget->setPalette(palette);
        };
        auto* child = new QLabel(view);
        child->setGeometry(10, 10, 60, 30);
        filled(child);
        child->show();
        auto* raised = new QFrame(window->centralWidget());
        raised->setGeometry(
            QRect(view->mapTo(window->centralWidget(), QPoint(-8, 60)), QSize(48, 40)));
        filled(raised);
        raised->show();
        raised->raise();
        const bool native = ovtest::nativeSurface();
        const struct {
            const char* name;
            QWidget* in;
            QPoint at;
            QColor shows;
        } points[] = {
            {"the view", view, QPoint(150, 100), frameColour},
            {"its child", child, QPoint(30, 15), native ? frameColour : childColour},
            {"the sibling over it", raised, QPoint(30, 20), native ? frameColour : childColour},
            {"the sibling beside it", raised, QPoint(3, 20), childColour},
        };
        QImage screen;
        QString mismatch;
        const auto onScreen = [&](QWidget* widget, QPoint local) {
            const QPoint global = widget->mapToGlobal(local);
            return QColor(screen.pixel(global * screen.devicePixelRatio()));
        };
        QVERIFY2(ovtest::await(
                     [&] {
                         screen = window->screen()->grabWindow(0).toImage();
                         for (const auto& point : points)
                             if (onScreen(point.in, point.at) != point.shows) {
                                 mismatch = QStringLiteral("%1 shows %2")
                                                .arg(QLatin1String(point.name),
                                                     onScreen(point.in, point.at).name());
                                 return false;
                             }
                         return true;
                     },
                     20000),
                 qPrintable(mismatch));
        // As on screen, where the frame is.
        const QImage grab = window->grab().toImage();
        for (const auto& point : points) {
            const QPoint inWindow = point.in->mapTo(window.get(), point.at);
            const QString grabbed = QColor(grab.pixel(inWindow * grab.devicePixelRatio())).name();
            const QString shown = onScreen(point.in, point.at).name();
            QVERIFY2(grabbed == shown,
                     qPrintable(QStringLiteral("%1: grabbed %2, on screen %3")
                                    .arg(QLatin1String(point.name), grabbed, shown)));
        }
    }
};

OV_TEST_MAIN(HostWidgetTest)
#include "tst_hostwidget.moc"
