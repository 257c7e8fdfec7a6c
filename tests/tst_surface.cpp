// What a listener finds of the surface, alike on both kinds: the viewport and
// the framebuffer when each callback starts, device pixels, no callbacks while
// the surface is empty, no repeated reshape, the surface format it asked for,
// the context generation. Run once more with QT_SCALE_FACTOR=2.

#include "support/LeakCheck.h"
#include "support/Probe.h"
#include "support/Platform.h"
#include "support/Surface.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QDockWidget>
#include <QEventLoop>
#include <QLabel>
#include <QMainWindow>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>

using ovtest::Journal;
using ovtest::Probe;

namespace {

// Takes the functions of whichever context is current on the calling thread, so a callback gets
// those of its own surface. With no current context this dereferences null, which is why
// ~StateProbe() tests for one first.
QOpenGLFunctions* gl() {
    return QOpenGLContext::currentContext()->functions();
}

// Read from the environment at each call: unset or empty gives 1.0, and "2" gives 2.0. Text that
// is not a number would give 0 and make each expected size empty.
double scaleFactor() {
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    return scale.isEmpty() ? 1.0 : scale.toDouble();
}

// Width and height are rounded separately, halves away from zero: at a factor of 1.5, 201x150
// becomes 302x225, since 301.5 goes up.
QSize inDevicePixels(QSize size) {
    return QSize(int(std::lround(size.width() * scaleFactor())),
                 int(std::lround(size.height() * scaleFactor())));
}

// The GL state a callback started with, and what the area told it.
struct Start {
    QString callback;
    QRect viewport;
    // Starts at -1, which is no framebuffer's name, so a query that wrote nothing cannot pass for
    // a match with a default framebuffer of 0.
    int framebuffer = -1;
    unsigned defaultFramebuffer = 0;
    QSize framebufferSize;
    QSize size;
};

// What the probes noted, from the thread the frames are drawn on.
class Starts {
public:
    // Called through note() while the test may be polling all(), so both take the lock.
    void add(const Start& start) {
        const std::lock_guard<std::mutex> hold(lock);
        list << start;
    }
    // A copy of its own: a list shared with the one appended to would be
    // written under the reader when that one no longer holds it.
    QList<Start> all() const {
        const std::lock_guard<std::mutex> hold(lock);
        return QList<Start>(list.cbegin(), list.cend());
    }

private:
    mutable std::mutex lock;
    QList<Start> list;
};

// Records the state at the start of each callback, then leaves the state
// changed (its own framebuffer bound, a small viewport) for whatever comes next.
class StateProbe : public ov::OVRenderListener {
public:
    // Keeps a reference, so the Starts must outlive the probe; the test deletes the widget while
    // its list is still in scope.
    explicit StateProbe(Starts& starts) : starts(starts) {}
    // Without create the name is still 0 and there is nothing to free. The context is tested first
    // because gl() cannot be called without one.
    ~StateProbe() override {
        if (QOpenGLContext::currentContext() && framebuffer)
            gl()->glDeleteFramebuffers(1, &framebuffer);
    }

    // The order matters: the state is noted before anything touches it, and the framebuffer is
    // generated before disturb() binds it. Disturbing first would bind 0 instead of a framebuffer
    // of the probe's own.
    void create(ov::OVRenderArea& area) override {
        note(QStringLiteral("create"), area);
        gl()->glGenFramebuffers(1, &framebuffer);
        disturb();
    }
    void reshape(ov::OVRenderArea& area) override {
        note(QStringLiteral("reshape"), area);
        disturb();
    }
    void render(ov::OVRenderArea& area) override {
        note(QStringLiteral("render"), area);
        disturb();
    }
    // The framebuffer is kept for the destructor to free, so that stop too can leave it bound for
    // the callback that follows.
    void stop(ov::OVRenderArea& area) override {
        note(QStringLiteral("stop"), area);
        disturb();
    }

private:
    // Has to be the first call in a callback, since disturb() changes the two pieces of GL state
    // that are read here.
    void note(const QString& callback, ov::OVRenderArea& area) {
        Start start;
        start.callback = callback;
        // A query that writes nothing leaves -1 in all four places, which can never equal a
        // viewport that begins at 0,0.
        GLint viewport[4] = {-1, -1, -1, -1};
        gl()->glGetIntegerv(GL_VIEWPORT, viewport);
        start.viewport = QRect(viewport[0], viewport[1], viewport[2], viewport[3]);
        gl()->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &start.framebuffer);
        start.defaultFramebuffer = area.getDefaultFramebuffer();
        start.framebufferSize = QSize(area.getFramebufferWidth(), area.getFramebufferHeight());
        start.size = QSize(area.getWidth(), area.getHeight());
        starts.add(start);
    }
    // Binding to GL_FRAMEBUFFER sets both the draw and the read binding. The viewport begins at
    // 1,2 and so differs from a whole surface at 0,0, whatever size that surface has.
    void disturb() {
        gl()->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl()->glViewport(1, 2, 3, 4);
    }

    Starts& starts;
    GLuint framebuffer = 0;
};

// The sizes that reshape saw, in order, from the thread the frames are drawn on.
class Reshapes {
public:
    // The handler captures this object, so it must stay alive for as long as the probe can still
    // be reshaped; the tests that use it call stopRendering() as their last step.
    void attach(Probe& probe) {
        probe.onReshape = [this](ov::OVRenderArea& area) {
            const std::lock_guard<std::mutex> hold(lock);
            list << QSize(area.getWidth(), area.getHeight());
        };
    }
    // A copy of its own, as Starts::all().
    QList<QSize> sizes() const {
        const std::lock_guard<std::mutex> hold(lock);
        return QList<QSize>(list.cbegin(), list.cend());
    }
    // Before the first reshape this is QSize(), that is -1x-1, which equals no real size, so a
    // waiting comparison goes on polling.
    QSize last() const {
        const std::lock_guard<std::mutex> hold(lock);
        return list.isEmpty() ? QSize() : list.last();
    }
    // No two reshapes in a row with the same size, none empty.
    bool noRepeats() const {
        // Works on a copy and must not hold the lock itself: sizes() takes it, and locking a
        // std::mutex twice on one thread is undefined.
        const QList<QSize> sizes = this->sizes();
        // A size is compared with its direct predecessor alone: 200x150 180x120 200x150 passes,
        // 200x150 200x150 does not. An empty list passes too, so a test that needs a reshape has
        // to check for one separately.
        for (int i = 0; i < sizes.size(); ++i)
            if (sizes[i].isEmpty() || (i > 0 && sizes[i] == sizes[i - 1]))
                return false;
        return true;
    }
    QString text() const {
        QStringList parts;
        for (const QSize& size : sizes())
            parts << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        return parts.join(QLatin1Char(' '));
    }

private:
    mutable std::mutex lock;
    QList<QSize> list;
};

// A type of its own, unrelated to std::exception, so that the handler which expects it cannot take
// some other failure for the listener's.
struct Thrown {};

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and for each row of a
// data-driven one, so the journal is started and checked once per row.
class SurfaceTest : public QObject {
    Q_OBJECT

    Journal journal;

    // Frames go on: at least `count` more renders of the probe named `name`.
    bool moreFrames(const QString& name, int count = 3) {
        // Counts from the number at the call, not from zero: with 12 renders noted and a count of
        // 3 it waits for 15. The event loop runs during the wait, so timers and repaints go on;
        // after ten seconds the result is false and the caller's QVERIFY fails.
        const QString render = name + QStringLiteral(".render");
        const int before = journal.count(render);
        return QTest::qWaitFor([&] { return journal.count(render) >= before + count; }, 10000);
    }

private Q_SLOTS:
    void init() { journal.start(); }

    void cleanup() { journal.verifyClean(); }

    // The state that one listener leaves does not reach the next callback,
    // whoever's it is: every callback draws to the surface, over all of it.
    void everyCallbackStartsOnTheWholeSurface() {
        Starts starts;
        auto* widget = new ovtest::Widget;
        widget->resize(240, 160);
        // Two probes, so that the state one leaves behind is what the other would find if nothing
        // were reset between their callbacks.
        widget->addRenderListener(*new StateProbe(starts));
        widget->addRenderListener(*new StateProbe(starts));
        widget->renderPeriodically(0.0f);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        QTRY_VERIFY(starts.all().size() > 10);
        widget->resize(300, 200);
        // The lambda is called on the spot and evaluated again at each poll. It holds one copy of
        // the list, because begin() and end() taken from two calls of all() would belong to
        // different lists.
        QTRY_VERIFY([&starts] {
            const QList<Start> all = starts.all();
            return std::any_of(all.begin(), all.end(), [](const Start& s) {
                return s.callback == QLatin1String("reshape") && s.size == QSize(300, 200);
            });
        }());
        // A new baseline once the resize has been seen, so that callbacks at the new size are
        // among those checked below.
        const auto frames = starts.all().size();
        QTRY_VERIFY(starts.all().size() > frames + 4);
        widget->stopRendering();
        delete widget;

        // The callbacks met are collected because the loop proves nothing about one that did not
        // come; the final comparison demands all four.
        std::set<QString> seen;
        for (const Start& start : starts.all()) {
            seen.insert(start.callback);
            const QString what =
                start.callback +
                QStringLiteral(" at %1x%2").arg(start.size.width()).arg(start.size.height());
            // With a factor of 2, a surface of 240x160 must report a framebuffer of 480x320, and
            // the next check then wants the viewport 0,0 480x320.
            QCOMPARE(start.framebufferSize, inDevicePixels(start.size));
            QVERIFY2(start.viewport == QRect(QPoint(0, 0), start.framebufferSize),
                     qPrintable(what + QStringLiteral(": viewport %1,%2 %3x%4")
                                           .arg(start.viewport.x())
                                           .arg(start.viewport.y())
                                           .arg(start.viewport.width())
                                           .arg(start.viewport.height())));
            QVERIFY2(start.framebuffer == int(start.defaultFramebuffer),
                     qPrintable(what + QStringLiteral(": framebuffer %1, default %2")
                                           .arg(start.framebuffer)
                                           .arg(start.defaultFramebuffer)));
        }
        QCOMPARE(seen, std::set<QString>({QStringLiteral("create"), QStringLiteral("reshape"),
                                          QStringLiteral("render"), QStringLiteral("stop")}));
    }

    // Asks the widget from outside any callback and with no listener added, so the sizes must be
    // right without a frame having been drawn for one.
    void devicePixelRatio() {
        ovtest::Widget widget;
        widget.resize(200, 150);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QCOMPARE(widget.getDevicePixelRatio(), scaleFactor());
        QCOMPARE(widget.getFramebufferWidth(), inDevicePixels(widget.size()).width());
        QCOMPARE(widget.getFramebufferHeight(), inDevicePixels(widget.size()).height());
    }

    // A listener that binds a framebuffer of its own and then the default one
    // again draws to the screen.
    void drawingIntoTheDefaultFramebufferShowsOnScreen() {
        QWidget window;
        window.setGeometry(100, 100, 260, 200);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* widget = new ovtest::Widget;
        layout->addWidget(widget);
        Probe* probe = new Probe(QStringLiteral("A"));
        GLuint own = 0;
        probe->onCreate = [&own](ov::OVRenderArea&) { gl()->glGenFramebuffers(1, &own); };
        // Red at the size asked for, blue at any other.
        std::atomic<int> redWidth{260};
        // The handlers refer to locals of the test, so rendering is stopped before these go. The
        // width is atomic because the test changes it while frames may be drawn on another thread.
        probe->onRender = [&own, &redWidth](ov::OVRenderArea& area) {
            gl()->glBindFramebuffer(GL_FRAMEBUFFER, own);
            // The area is asked for the name because the default framebuffer need not be 0: a
            // toolkit widget may draw into a framebuffer object.
            gl()->glBindFramebuffer(GL_FRAMEBUFFER, area.getDefaultFramebuffer());
            const bool red = area.getWidth() == redWidth;
            gl()->glClearColor(red ? 1.0f : 0.0f, 0.0f, red ? 0.0f : 1.0f, 1.0f);
            gl()->glClear(GL_COLOR_BUFFER_BIT);
        };
        probe->onStop = [&own](ov::OVRenderArea&) { gl()->glDeleteFramebuffers(1, &own); };
        widget->addRenderListener(*probe);
        widget->renderPeriodically(0.01f);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(moreFrames(QStringLiteral("A")));
        // Placed after the wait for frames, so that drawing through the rebound framebuffer is
        // exercised there too and just the screen grabs are left out.
        OV_SKIP_ON_WAYLAND("read the screen");
        // Grabs the widget's rectangle from the screen, so the answer is what is shown, not what
        // was drawn. The centre is computed from the size of the image, which can be in device
        // pixels while the widget's is not. A null grab counts as a mismatch, so the callers try
        // again.
        const auto centreIs = [widget](const QColor& colour) {
            const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
            const QImage shot =
                widget->screen()
                    ->grabWindow(0, topLeft.x(), topLeft.y(), widget->width(), widget->height())
                    .toImage();
            return !shot.isNull() &&
                   QColor(shot.pixel(shot.width() / 2, shot.height() / 2)) == colour;
        };
        const auto centreIsRed = [&centreIs] { return centreIs(Qt::red); };
        QTRY_VERIFY_WITH_TIMEOUT(centreIsRed(), 10000);
        // Resized later, and resized and back within one turn: the window
        // shows the frames drawn at the new size, not a stale buffer.
        redWidth = 320;
        // The widget is still 260 wide, so blue shows that frames with the new width in mind have
        // reached the screen. Without this wait, red left from before the resize would satisfy the
        // next check.
        QTRY_VERIFY_WITH_TIMEOUT(centreIs(Qt::blue), 10000);
        window.resize(320, 240);
        QTRY_VERIFY_WITH_TIMEOUT(centreIsRed(), 10000);
        window.resize(360, 260);
        window.resize(320, 240);
        // The screen is red already, so a check made at once could pass on the old picture; new
        // frames have to come first.
        QVERIFY(moreFrames(QStringLiteral("A")));
        QTRY_VERIFY_WITH_TIMEOUT(centreIsRed(), 10000);
        widget->stopRendering();
    }

    // Squeezed to nothing, the surface gets neither a reshape nor frames;
    // back at the size listeners know it gets no reshape either.
    void noCallbacksWhileEmpty() {
        QWidget window;
        window.setGeometry(100, 100, 300, 200);
        auto* widget = new ovtest::Widget;
        widget->setParent(&window);
        // The window has no layout, so the sizes set here and below are the widget's own and no
        // layout overrides them.
        widget->setGeometry(0, 0, 200, 150);
        Probe* probe = new Probe(QStringLiteral("A"));
        Reshapes reshapes;
        reshapes.attach(*probe);
        widget->addRenderListener(*probe);
        widget->renderPeriodically(0.0f);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(moreFrames(QStringLiteral("A")));

        // setGeometry() keeps a widget within its minimum size, so the minimum has to be zero for
        // it to become empty.
        widget->setMinimumSize(0, 0);
        widget->setGeometry(0, 0, 0, 0);
        QCoreApplication::processEvents();
        QTest::qWait(100); // frames under way when it shrank
        // Throws away what came up to here. The take() after the pause must then be empty although
        // periodic rendering was never stopped and paintNow() was called in between.
        journal.take();
        QTest::qWait(300);
        ovtest::paintNow(*widget);
        QCoreApplication::processEvents();
        QCOMPARE(journal.take(), QString());

        widget->setGeometry(0, 0, 200, 150);
        QVERIFY(moreFrames(QStringLiteral("A")));
        widget->setGeometry(0, 0, 180, 120);
        QTRY_COMPARE(reshapes.last(), QSize(180, 120));
        QVERIFY2(reshapes.noRepeats(), qPrintable(reshapes.text()));
        // Two entries exactly: the return to 200x150 added none, and the later change to 180x120
        // added one.
        QCOMPARE(reshapes.sizes(), QList<QSize>({QSize(200, 150), QSize(180, 120)}));
        widget->stopRendering();
    }

    // Tabs switched, a dock floated and docked, a hide and a show: reshape
    // comes only when the size changed.
    void noRepeatedReshape_data() {
        QTest::addColumn<QString>("host");
        QTest::addRow("tabs") << "tabs";
        QTest::addRow("dock") << "dock";
        // The host "hide" is compared nowhere in the test: it is what remains when neither "tabs"
        // nor "dock" matches, and the widget is then the central widget itself.
        QTest::addRow("hide and show") << "hide";
    }

    void noRepeatedReshape() {
        QFETCH(QString, host);
        QMainWindow window;
        window.setGeometry(100, 100, 700, 500);
        auto* widget = new ovtest::Widget;
        Probe* probe = new Probe(QStringLiteral("A"));
        Reshapes reshapes;
        reshapes.attach(*probe);
        widget->addRenderListener(*probe);
        widget->renderPeriodically(0.005f);
        // At most one of these is set, and the loop below tells the hosts apart by which one it
        // is.
        QTabWidget* tabs = nullptr;
        QDockWidget* dock = nullptr;
        if (host == QLatin1String("tabs")) {
            tabs = new QTabWidget;
            tabs->addTab(widget, QStringLiteral("view"));
            tabs->addTab(new QLabel(QStringLiteral("other")), QStringLiteral("other"));
            window.setCentralWidget(tabs);
        } else if (host == QLatin1String("dock")) {
            dock = new QDockWidget(QStringLiteral("view"), &window);
            dock->setWidget(widget);
            window.addDockWidget(Qt::LeftDockWidgetArea, dock);
            window.setCentralWidget(new QLabel(QStringLiteral("centre")));
        } else {
            window.setCentralWidget(widget);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(moreFrames(QStringLiteral("A")));

        for (int round = 0; round < 2; ++round) {
            if (tabs) {
                tabs->setCurrentIndex(1);
                // Lets the event loop run, so that the switch away is handled before the switch
                // back.
                QTest::qWait(50);
                tabs->setCurrentIndex(0);
            } else if (dock) {
                dock->setFloating(true);
                QVERIFY(QTest::qWaitForWindowExposed(dock));
                // Frames are awaited while the dock floats, so the surface has drawn in the
                // separate window before it is docked again.
                QVERIFY(moreFrames(QStringLiteral("A")));
                dock->setFloating(false);
            } else {
                widget->hide();
                QTest::qWait(50);
                widget->show();
            }
            QVERIFY(moreFrames(QStringLiteral("A")));
        }
        QTest::qWait(100);
        // noRepeats() accepts an empty list, so at least one reshape is demanded first. The
        // comparison with the widget's size then catches the opposite mistake, a reshape left out
        // when it was due.
        QVERIFY(!reshapes.sizes().isEmpty());
        QVERIFY2(reshapes.noRepeats(), qPrintable(reshapes.text()));
        QCOMPARE(reshapes.last(), widget->size());
        QCOMPARE(journal.count(QStringLiteral("A.create")), 1);
        widget->stopRendering();
    }

    // What was asked for is what the context has, in GL and in format().
    void formatRequests_data() {
        // In these rows -1 for samples or swap interval means no particular request and skips the
        // matching check on the format; a query of 0 means that GL is not asked.
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("swapInterval");
        QTest::addColumn<int>("query");
        QTest::addColumn<int>("expected");
        QTest::addRow("4.5 core") << 4 << 5 << int(QSurfaceFormat::CoreProfile) << -1 << -1
                                  << int(GL_CONTEXT_PROFILE_MASK)
                                  << int(GL_CONTEXT_CORE_PROFILE_BIT);
        QTest::addRow("4 samples")
            << 2 << 0 << int(QSurfaceFormat::NoProfile) << 4 << -1 << int(GL_SAMPLES) << 4;
        // With a query of 0 the render handler answers 0 without calling GL, so the expected 0
        // shows no more than that a frame came; the interval is checked in format().
        QTest::addRow("swap interval 0")
            << 2 << 0 << int(QSurfaceFormat::NoProfile) << -1 << 0 << 0 << 0;
    }

    void formatRequests() {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, profile);
        QFETCH(int, samples);
        QFETCH(int, swapInterval);
        QFETCH(int, query);
        QFETCH(int, expected);
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        format.setVersion(major, minor);
        format.setProfile(QSurfaceFormat::OpenGLContextProfile(profile));
        format.setSamples(samples);
        format.setSwapInterval(swapInterval);
        ovtest::Widget widget;
        // Has to come before show(), because setFormat() throws once the surface exists.
        widget.setFormat(format);
        QCOMPARE(widget.format().samples(), samples); // asked for, until the surface exists
        widget.resize(200, 150);
        Probe* probe = new Probe(QStringLiteral("A"));
        // -1 stands for no render yet. The expected values are 0 or more, so the wait below ends
        // with the first answer.
        std::atomic<int> answer{-1};
        probe->onRender = [&answer, query](ov::OVRenderArea&) {
            GLint got = 0;
            if (query)
                gl()->glGetIntegerv(GLenum(query), &got);
            answer = got;
        };
        widget.addRenderListener(*probe);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTRY_VERIFY(answer != -1);
        QCOMPARE(answer.load(), expected);

        const QSurfaceFormat got = widget.format();
        // Holds for the rows that ask for 2.0 as well: a request without a profile may be given a
        // newer version, and here it must be at least 4.
        QVERIFY2(got.majorVersion() >= 4, qPrintable(QString::number(got.majorVersion())));
        if (profile == QSurfaceFormat::CoreProfile) {
            QCOMPARE(got.profile(), QSurfaceFormat::CoreProfile);
            // Pairs compare the major number first: for a request of 4.5, 4.6 passes and 4.4
            // fails, and 5.0 would pass although its minor number is smaller.
            QVERIFY(std::make_pair(got.majorVersion(), got.minorVersion()) >=
                    std::make_pair(major, minor));
        }
        if (samples > 0)
            QCOMPARE(got.samples(), samples);
        if (swapInterval >= 0)
            QCOMPARE(got.swapInterval(), swapInterval);
        // As the widget surface always has.
        QVERIFY(got.depthBufferSize() >= 24);
        QVERIFY(got.stencilBufferSize() >= 8);
    }

    void formatIsFixedOnceTheSurfaceExists() {
        ovtest::Widget widget;
        widget.resize(200, 150);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // A generation above 0 is the sign that a context exists; tried before that, setFormat()
        // could still be accepted.
        QTRY_VERIFY(widget.getContextGeneration() > 0);
        const QSurfaceFormat before = widget.format();
        QSurfaceFormat other = before;
        other.setSamples(8);
        try {
            widget.setFormat(other);
            QFAIL("no exception");
        } catch (const ov::Exception& e) {
            QCOMPARE(e.getCode(), 3);
            QCOMPARE(e.getMessage(), std::string("OVWidget::setFormat: the surface format is "
                                                 "fixed once the surface exists"));
        }
        QCOMPARE(widget.format(), before);
    }

    // The generation is the listener's way to see a new context: not on a
    // hide, a show, a resize or a frame; on a move to another window exactly
    // when the old context went.
    void contextGeneration() {
        QWidget first, second;
        first.setGeometry(100, 100, 300, 200);
        second.setGeometry(500, 100, 300, 200);
        auto* firstLayout = new QVBoxLayout(&first);
        auto* secondLayout = new QVBoxLayout(&second);
        auto* widget = new ovtest::Widget;
        QCOMPARE(widget->getContextGeneration(), 0ul);
        firstLayout->addWidget(widget);
        Probe* probe = new Probe(QStringLiteral("A"));
        unsigned long generation = 0;
        std::set<unsigned long> generations;
        int destroyed = 0;
        // Receiver of the connections made in render. Declared after the counter and the windows,
        // it is destroyed before them, which cuts the connections, so a context that goes with its
        // window no longer reaches the counter.
        QObject scope;
        probe->onCreate = [&](ov::OVRenderArea& area) { generation = area.getContextGeneration(); };
        probe->onRender = [&](ov::OVRenderArea& area) {
            // insert() reports true just for a generation not met before, so each one gets a
            // single connection and the loss of its context is counted once.
            if (generations.insert(area.getContextGeneration()).second)
                connect(QOpenGLContext::currentContext(), &QOpenGLContext::aboutToBeDestroyed,
                        &scope, [&destroyed] { ++destroyed; });
        };
        widget->addRenderListener(*probe);
        widget->renderPeriodically(0.005f);
        first.show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QVERIFY(moreFrames(QStringLiteral("A")));
        QVERIFY(generation > 0);
        QCOMPARE(generations, std::set<unsigned long>({generation}));

        widget->hide();
        widget->show();
        widget->resize(260, 180);
        first.resize(350, 250);
        QVERIFY(moreFrames(QStringLiteral("A")));
        QCOMPARE(generations, std::set<unsigned long>({generation}));
        QCOMPARE(widget->getContextGeneration(), generation);

        // Move 1 takes the widget from the first window to the second, move 2 brings it back.
        for (int move = 1; move <= 2; ++move) {
            const int destroyedBefore = destroyed;
            const unsigned long before = widget->getContextGeneration();
            (move % 2 ? firstLayout : secondLayout)->removeWidget(widget);
            (move % 2 ? secondLayout : firstLayout)->addWidget(widget);
            // A widget is hidden when its parent changes, so it has to be shown again before
            // frames can come.
            widget->show();
            QVERIFY(moreFrames(QStringLiteral("A")));
            const bool replaced = destroyed > destroyedBefore;
            // Checked both ways: a context replaced without a new generation fails, and so does a
            // new generation for a context that stayed.
            QCOMPARE(widget->getContextGeneration() != before, replaced);
            // The toolkit's widget gets a new context in another window; the
            // native window keeps its own.
            QCOMPARE(replaced, !ovtest::nativeSurface());
        }
        // One create across both moves: a listener is not created again for a new context and has
        // to notice it by the generation.
        QCOMPARE(journal.count(QStringLiteral("A.create")), 1);
        widget->stopRendering();
    }

    // A listener's exception caught around the event loop leaves the repaint
    // timer running, on both kinds.
    void framesGoOnAfterACaughtException() {
        ovtest::Widget widget;
        widget.resize(200, 150);
        Probe* probe = new Probe(QStringLiteral("A"));
        std::atomic<bool> armed{false};
        probe->onRender = [&armed](ov::OVRenderArea&) {
            // exchange() disarms in the same step that it tests, so one frame throws and the later
            // ones draw normally.
            if (armed.exchange(false))
                throw Thrown();
        };
        widget.addRenderListener(*probe);
        widget.renderPeriodically(0.005f);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QVERIFY(moreFrames(QStringLiteral("A")));

        armed = true;
        bool caught = false;
        QEventLoop loop;
        // Ends the loop after ten seconds if nothing was thrown, so the test fails at the check of
        // caught instead of hanging.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        try {
            ovtest::ToolkitUnwinding unwinding;
            loop.exec();
        } catch (const Thrown&) {
            caught = true;
        }
        QVERIFY(caught);
        QVERIFY(moreFrames(QStringLiteral("A"), 10));
        widget.stopRendering();
    }

    void sizeHintGivesADockRoom() {
        QCOMPARE(ov::OVWidget(ovtest::surfaceKind()).sizeHint(), QSize(640, 480));
        QMainWindow window;
        window.setGeometry(100, 100, 1000, 600);
        auto* dock = new QDockWidget(QStringLiteral("view"), &window);
        auto* widget = new ovtest::Widget;
        dock->setWidget(widget);
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        window.setCentralWidget(new QLabel(QStringLiteral("centre")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window is 1000 wide, which leaves the dock room for the full 640 of the hint beside
        // the central label.
        QTRY_COMPARE(widget->width(), 640);
    }
};

// The .moc file is included below because a class with Q_OBJECT is defined in this source file,
// not in a header.
OV_TEST_MAIN(SurfaceTest)
#include "tst_surface.moc"
