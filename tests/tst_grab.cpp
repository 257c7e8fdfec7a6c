// Saving a frame: grabFramebuffer() and QWidget::grab() give what the
// listener drew, resolved and the right way up, whatever it left bound; the
// frame signal; a grab right after a resize; a grab before the first show.
// Run once more with QT_SCALE_FACTOR=2.

#include "support/Await.h"
#include "support/LeakCheck.h"
#include "support/Platform.h"
#include "support/Probe.h"
#include "support/Surface.h"

#include <ov/engine/Exception.h>
#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QThread>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <memory>

using ovtest::await;
using ovtest::Journal;
using ovtest::Probe;

namespace {

QOpenGLExtraFunctions* gl() {
    return QOpenGLContext::currentContext()->extraFunctions();
}

// Colours that 8-bit channels hold exactly.
const QColor background(51, 102, 153);
const QColor corner(255, 204, 0);
const QColor resized(0, 153, 51);
const QColor overlaid(204, 51, 255);

void clearTo(const QColor& colour) {
    gl()->glClearColor(float(colour.redF()), float(colour.greenF()), float(colour.blueF()), 1.0f);
    gl()->glClear(GL_COLOR_BUFFER_BIT);
}

// Clears the surface to the background with its top-left quarter in the
// corner colour, so that a picture upside down or mirrored shows. Then it
// leaves a framebuffer of its own bound and the viewport small, as an engine
// may.
class Picture : public Probe {
public:
    Picture() : Probe(QStringLiteral("P")) {
        onCreate = [this](ov::OVRenderArea&) { gl()->glGenFramebuffers(1, &own); };
        onRender = [this](ov::OVRenderArea& area) {
            ++renders;
            draw(area);
            leaveStateChanged();
        };
        onStop = [this](ov::OVRenderArea&) { gl()->glDeleteFramebuffers(1, &own); };
    }

    static void draw(ov::OVRenderArea& area) {
        const int width = area.getFramebufferWidth();
        const int height = area.getFramebufferHeight();
        gl()->glDisable(GL_SCISSOR_TEST);
        clearTo(background);
        gl()->glEnable(GL_SCISSOR_TEST);
        gl()->glScissor(0, height - height / 2, width / 2, height / 2);
        clearTo(corner);
    }

    void leaveStateChanged() {
        gl()->glDisable(GL_SCISSOR_TEST);
        gl()->glBindFramebuffer(GL_FRAMEBUFFER, own);
        gl()->glViewport(0, 0, 1, 1);
    }

    std::atomic<int> renders{0}; // counted on the render thread, where it runs
    GLuint own = 0;
};

// Where the image differs, in colour, from `expected` at each pixel of `size`;
// empty when it matches.
template <class Expected>
QString mismatch(const QImage& image, const QSize& size, const Expected& expected) {
    if (image.size() != size)
        return QStringLiteral("size %1 x %2, expected %3 x %4")
            .arg(image.width())
            .arg(image.height())
            .arg(size.width())
            .arg(size.height());
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb want = expected(x, y);
            if ((image.pixel(x, y) & 0xffffff) != (want & 0xffffff))
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(QColor(image.pixel(x, y)).name(), QColor(want).name());
        }
    return QString();
}

// Where the picture differs from what Picture draws at `size` device
// pixels; empty when it matches.
QString pictureMismatch(const QImage& image, const QSize& size) {
    return mismatch(image, size, [&size](int x, int y) {
        const bool inCorner = x < size.width() / 2 && y < size.height() / 2;
        return (inCorner ? corner : background).rgb();
    });
}

// Where the image is not all `colour`; empty when it is.
QString colourMismatch(const QImage& image, const QSize& size, const QColor& colour) {
    return mismatch(image, size, [&colour](int, int) { return colour.rgb(); });
}

// Where the picture with the overlay's rectangle (`over`, in the view's
// pixels) differs from the image; empty when it matches.
QString overlaidMismatch(const QImage& image, const QSize& size, const QRect& over, double ratio) {
    const QRect device(over.topLeft() * ratio, over.size() * ratio);
    return mismatch(image, size, [&](int x, int y) {
        if (device.contains(x, y))
            return overlaid.rgb();
        const bool inCorner = x < size.width() / 2 && y < size.height() / 2;
        return (inCorner ? corner : background).rgb();
    });
}

// A window with a margin around the view, so that a grab of the window must
// place the view's frame.
struct Window {
    QWidget window;
    ov::OVWidget* view = new ovtest::Widget;

    Window() {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(10, 20, 30, 40);
        layout->addWidget(view);
        window.setGeometry(100, 100, 300, 260);
    }

    QSize viewDeviceSize() const { return view->size() * view->devicePixelRatioF(); }

    // The view's part of a grab of the whole window, at device pixels.
    QImage grabbedView() { return viewIn(window.grab().toImage()); }

    // The same, of the window rendered through a painter of the host's.
    QImage renderedView() {
        const double ratio = window.devicePixelRatioF();
        QImage shot(window.size() * ratio, QImage::Format_RGB32);
        shot.setDevicePixelRatio(ratio);
        shot.fill(Qt::black);
        {
            QPainter painter(&shot);
            window.render(&painter);
        }
        return viewIn(shot);
    }

    QImage viewIn(const QImage& shot) {
        const double ratio = shot.devicePixelRatio();
        const QPoint at = view->mapTo(&window, QPoint(0, 0)) * ratio;
        return shot.copy(QRect(at, viewDeviceSize()));
    }
};

enum class Grab { Framebuffer, Window, Render, Screen };

QImage grabOf(Window& host, Grab how) {
    switch (how) {
    case Grab::Framebuffer:
        return host.view->grabFramebuffer();
    case Grab::Window:
        return host.grabbedView();
    case Grab::Screen: {
        // What the X server shows at the view, at device pixels.
        const QPoint at = host.view->mapToGlobal(QPoint(0, 0));
        return host.view->screen()
            ->grabWindow(0, at.x(), at.y(), host.view->width(), host.view->height())
            .toImage();
    }
    case Grab::Render:
        break;
    }
    return host.renderedView();
}

} // namespace

Q_DECLARE_METATYPE(Grab)

class GrabTest : public QObject {
    Q_OBJECT

    Journal journal;

    static void addGrabRows() {
        QTest::addColumn<Grab>("how");
        QTest::addRow("grabFramebuffer") << Grab::Framebuffer;
        QTest::addRow("window grab") << Grab::Window;
        QTest::addRow("window render") << Grab::Render;
    }

private Q_SLOTS:
    void init() { journal.start(); }

    void cleanup() { journal.verifyClean(); }

    void grabShowsTheLastFrame_data() {
        QTest::addColumn<Grab>("how");
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("timer");
        for (const int samples : {0, 4}) {
            QTest::addRow("grabFramebuffer, %d samples", samples)
                << Grab::Framebuffer << samples << true;
            QTest::addRow("window grab, %d samples", samples) << Grab::Window << samples << true;
            QTest::addRow("window render, %d samples", samples) << Grab::Render << samples << true;
            QTest::addRow("grabFramebuffer, %d samples, paused", samples)
                << Grab::Framebuffer << samples << false;
            QTest::addRow("window grab, %d samples, paused", samples)
                << Grab::Window << samples << false;
        }
    }

    // The listener leaves its own framebuffer bound after each frame; the
    // image is the frame, resolved and upright.
    void grabShowsTheLastFrame() {
        QFETCH(Grab, how);
        QFETCH(int, samples);
        QFETCH(bool, timer);
        Window host;
        QSurfaceFormat format = host.view->format();
        format.setSamples(samples);
        host.view->setFormat(format);
        auto* picture = new Picture;
        host.view->addRenderListener(*picture);
        if (timer)
            host.view->renderPeriodically(0.01f);
        QSignalSpy swapped(host.view, &ov::OVWidget::frameSwapped);
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        QVERIFY(await([&] { return picture->renders >= (timer ? 2 : 1); }, 10000));
        // On the render thread a frame is shown once it is over.
        if (ovtest::renderThread())
            QVERIFY(await([&] { return !swapped.isEmpty(); }, 10000));
        if (samples > 0)
            QCOMPARE(host.view->format().samples(), samples);
        const int before = picture->renders;

        const QImage image = grabOf(host, how);
        QVERIFY2(pictureMismatch(image, host.viewDeviceSize()).isEmpty(),
                 qPrintable(pictureMismatch(image, host.viewDeviceSize())));
        if (how == Grab::Framebuffer)
            QCOMPARE(image.devicePixelRatio(), host.view->devicePixelRatioF());
        // The native window draws a frame for each grab, as either kind does
        // on the render thread. The widget surface otherwise draws one only
        // when its buffer holds none (made anew since, as when the window's
        // ratio became known); the frame it holds it reads. The render
        // thread's timer goes on drawing meanwhile, and a request of the
        // showing may still be on its way there.
        const bool drawsItsOwn = ovtest::nativeSurface() || ovtest::renderThread();
        const bool counted = !(timer && ovtest::renderThread());
        if (drawsItsOwn && ovtest::renderThread())
            QVERIFY(picture->renders >= before + 1);
        else if (drawsItsOwn)
            QCOMPARE(picture->renders, before + 1);
        // Grabbed again, still the frame: the grab left nothing behind that
        // spoils the next one.
        const int beforeAgain = picture->renders;
        const QImage again = grabOf(host, how);
        QVERIFY2(pictureMismatch(again, host.viewDeviceSize()).isEmpty(),
                 qPrintable(pictureMismatch(again, host.viewDeviceSize())));
        if (counted)
            QCOMPARE(picture->renders, beforeAgain + (drawsItsOwn ? 1 : 0));
        host.view->stopRendering();
    }

    // From inside render, the grab reads what that frame has drawn so far
    // and draws no frame of its own. On the render thread it is refused, as
    // any operation of the GUI thread's.
    void grabInsideRenderReadsTheFrameSoFar() {
        Window host;
        auto* probe = new Probe(QStringLiteral("A"));
        QImage inside;
        std::atomic<int> renders{0};
        int rendersInGrab = -1;
        int refusal = 0;
        probe->onRender = [&](ov::OVRenderArea& area) {
            ++renders;
            Picture::draw(area);
            if (renders == 3 && ovtest::renderThread()) {
                try {
                    (void)host.view->grabFramebuffer();
                } catch (const ov::Exception& error) {
                    refusal = error.getCode();
                }
            } else if (renders == 3) {
                const int before = renders;
                inside = host.view->grabFramebuffer();
                rendersInGrab = renders - before;
                // The grab left the listener's state as it was.
                GLint scissor = 0;
                gl()->glGetIntegerv(GL_SCISSOR_TEST, &scissor);
                QVERIFY(scissor);
                clearTo(resized);
            }
        };
        host.view->addRenderListener(*probe);
        host.view->renderPeriodically(0.01f);
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        QVERIFY(await([&] { return renders >= 3; }, 10000));
        host.view->stopRendering();
        if (ovtest::renderThread()) {
            QCOMPARE(refusal, 3);
            return;
        }
        QVERIFY2(pictureMismatch(inside, host.viewDeviceSize()).isEmpty(),
                 qPrintable(pictureMismatch(inside, host.viewDeviceSize())));
        QCOMPARE(rendersInGrab, 0);
    }

    void grabAfterTheStopShowsTheLastFrame_data() {
        QTest::addColumn<Grab>("how");
        QTest::addRow("window grab") << Grab::Window;
        QTest::addRow("window render") << Grab::Render;
    }

    // Once rendering has stopped, a grab of the window shows the last frame
    // and leaves it on screen.
    void grabAfterTheStopShowsTheLastFrame() {
        QFETCH(Grab, how);
        if (ovtest::nativeSurface())
            QSKIP("the native window keeps no frame once it is swapped, and draws none once "
                  "rendering has stopped");
        if (ovtest::onWayland())
            QSKIP("on Wayland the window's ratio may come after the first frame, which the "
                  "stop leaves at the old one");
        Window host;
        auto* picture = new Picture;
        host.view->addRenderListener(*picture);
        QSignalSpy swapped(host.view, &ov::OVWidget::frameSwapped);
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        QVERIFY(await([&] { return !swapped.isEmpty(); }, 10000));
        host.view->stopRendering();
        for (int i = 0; i < 2; ++i) {
            const QImage image = grabOf(host, how);
            QVERIFY2(pictureMismatch(image, host.viewDeviceSize()).isEmpty(),
                     qPrintable(pictureMismatch(image, host.viewDeviceSize())));
            QCoreApplication::processEvents();
        }
    }

    void frameSwappedOncePerFrame_data() {
        QTest::addColumn<QString>("frames");
        QTest::addRow("timer") << "timer";
        QTest::addRow("requests") << "requests";
        QTest::addRow("toolkit paints") << "paints";
        QTest::addRow("grabs") << "grabs";
    }

    // Counted against render, and never ahead of it. On the render thread
    // one signal tells of the frames since the GUI thread's last turn: the
    // last frame is told of.
    void frameSwappedOncePerFrame() {
        QFETCH(QString, frames);
        if (frames == QLatin1String("paints") && ovtest::renderThread() && !ovtest::nativeSurface())
            QSKIP("threaded, a paint that comes with a frame just handed over shows that frame");
        Window host;
        auto* picture = new Picture;
        host.view->addRenderListener(*picture);
        int swaps = 0;
        int early = 0;
        int toldOf = 0; // frames drawn by the last signal
        connect(host.view, &ov::OVWidget::frameSwapped, this, [&] {
            ++swaps;
            toldOf = picture->renders;
            if (swaps > picture->renders)
                ++early;
        });
        if (frames == QLatin1String("timer"))
            host.view->renderPeriodically(0.005f);
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        QVERIFY(await([&] { return picture->renders >= 1; }, 10000));
        for (int i = 0; i < 5; ++i) {
            const int before = picture->renders;
            if (frames == QLatin1String("requests"))
                host.view->requestFrame();
            else if (frames == QLatin1String("paints"))
                ovtest::paintNow(*host.view);
            else if (frames == QLatin1String("grabs"))
                (void)host.view->grabFramebuffer();
            // A grab of the widget surface reads the frame it holds.
            if (frames == QLatin1String("grabs") && !ovtest::nativeSurface() &&
                !ovtest::renderThread())
                continue;
            QVERIFY(await([&] { return picture->renders > before; }, 10000));
        }
        host.view->stopRenderPeriodically();
        // A frame that the toolkit paints itself is announced after its paint.
        if (ovtest::renderThread())
            QVERIFY2(await([&] { return toldOf == picture->renders; }, 5000),
                     qPrintable(QStringLiteral("%1 frames, told of %2 in %3 signals")
                                    .arg(picture->renders)
                                    .arg(toldOf)
                                    .arg(swaps)));
        else
            QVERIFY2(
                await([&] { return swaps == picture->renders; }, 5000),
                qPrintable(
                    QStringLiteral("%1 frames, %2 announced").arg(picture->renders).arg(swaps)));
        QCOMPARE(early, 0);
        host.view->stopRendering();
    }

    // As any slot of the widget's signals may.
    void frameSwappedSlotDeletesTheWindow() {
        QPointer<QWidget> window = new QWidget;
        window->resize(200, 150);
        auto* layout = new QVBoxLayout(window);
        auto* view = new ovtest::Widget;
        layout->addWidget(view);
        view->addRenderListener(*new Probe(QStringLiteral("A")));
        connect(view, &ov::OVWidget::frameSwapped, window.data(), [&window] { delete window; });
        view->renderPeriodically(0.01f);
        window->show();
        QVERIFY(await([&] { return window.isNull(); }, 10000));
        QCoreApplication::processEvents();
        const QString calls = journal.take();
        QVERIFY2(calls.endsWith(QStringLiteral("A.render A.stop A.deleted")), qPrintable(calls));
    }

    // A host that saves each frame as it is announced: the widget surface
    // reads the frame it holds; the native window, which would draw a frame
    // for the grab and announce it in turn, gives nothing, as either kind
    // does on the render thread.
    void grabFromAFrameSwappedSlot() {
        Window host;
        auto* picture = new Picture;
        host.view->addRenderListener(*picture);
        int swaps = 0;
        int toldOf = 0;
        QImage saved;
        connect(host.view, &ov::OVWidget::frameSwapped, this, [&] {
            ++swaps;
            toldOf = picture->renders;
            saved = host.view->grabFramebuffer();
        });
        host.view->renderPeriodically(0.01f);
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        QVERIFY(await([&] { return swaps >= 3; }, 10000));
        host.view->stopRenderPeriodically();
        if (ovtest::renderThread())
            QVERIFY(await([&] { return toldOf == picture->renders; }, 5000));
        else
            QVERIFY(await([&] { return swaps == picture->renders; }, 5000));
        if (ovtest::nativeSurface() || ovtest::renderThread())
            QVERIFY(saved.isNull());
        else
            QVERIFY2(pictureMismatch(saved, host.viewDeviceSize()).isEmpty(),
                     qPrintable(pictureMismatch(saved, host.viewDeviceSize())));
        host.view->stopRendering();
    }

    void grabRightAfterAResize_data() { addGrabRows(); }

    // Before the event loop turns the new size waits; the grab takes it up,
    // with its reshape, and shows a frame at it over the whole view.
    void grabRightAfterAResize() {
        QFETCH(Grab, how);
        if (ovtest::nativeSurface())
            QSKIP("the native window gets its new size from the window system, at the next turn");
        Window host;
        auto* probe = new Probe(QStringLiteral("A"));
        QSize reshaped;
        probe->onReshape = [&](ov::OVRenderArea& area) {
            reshaped = QSize(area.getWidth(), area.getHeight());
        };
        probe->onRender = [&](ov::OVRenderArea& area) {
            clearTo(QSize(area.getWidth(), area.getHeight()) == reshaped ? resized : background);
        };
        host.view->addRenderListener(*probe);
        host.view->renderPeriodically(0.01f);
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        QVERIFY(await([&] { return journal.count(QStringLiteral("A.render")) >= 2; }, 10000));

        for (const QSize size : {QSize(420, 330), QSize(260, 200)}) {
            host.window.resize(size);
            const QImage image = grabOf(host, how);
            QCOMPARE(reshaped, host.view->size());
            QVERIFY2(colourMismatch(image, host.viewDeviceSize(), resized).isEmpty(),
                     qPrintable(colourMismatch(image, host.viewDeviceSize(), resized)));
        }
        host.view->stopRendering();
    }

    void overlayOverTheFrame_data() {
        QTest::addColumn<Grab>("how");
        QTest::addRow("grabFramebuffer") << Grab::Framebuffer;
        QTest::addRow("window grab") << Grab::Window;
        QTest::addRow("window render") << Grab::Render;
        QTest::addRow("screen") << Grab::Screen;
    }

    // The host's painter draws over the listener's frame, which leaves its
    // own framebuffer bound, a tiny viewport and the scissor test on: every
    // grab and the screen show the overlay where the painter put it, over
    // the top-left corner and across the middle, at device pixels, on the
    // thread that draws the frames. Cleared, the frames show none.
    void overlayOverTheFrame() {
        QFETCH(Grab, how);
        if (how == Grab::Screen && ovtest::onWayland())
            QSKIP("a Wayland client cannot read the screen");
        Window host;
        auto* picture = new Picture;
        host.view->addRenderListener(*picture);
        host.view->renderPeriodically(0.01f);
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        const QSize size = host.view->size();
        const QRect over(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 8);
        std::atomic<int> painted{0};
        std::atomic<bool> offGuiThread{false};
        host.view->setOverlay([&, over](QPainter& painter) {
            offGuiThread = QThread::currentThread() != qApp->thread();
            painter.fillRect(over, overlaid);
            ++painted;
        });
        QVERIFY(await([&] { return painted >= 2; }, 10000));
        QCOMPARE(offGuiThread.load(), ovtest::renderThread());
        const QSize deviceSize = host.viewDeviceSize();
        const double ratio = host.view->devicePixelRatioF();
        QString wrong;
        // The screen shows the frame once it is composed or swapped.
        QVERIFY2(await(
                     [&] {
                         wrong = overlaidMismatch(grabOf(host, how), deviceSize, over, ratio);
                         return wrong.isEmpty();
                     },
                     10000),
                 qPrintable(wrong));

        host.view->setOverlay({});
        const int cleared = picture->renders;
        QVERIFY(await([&] { return picture->renders >= cleared + 2; }, 10000));
        QVERIFY2(await(
                     [&] {
                         wrong = pictureMismatch(grabOf(host, how), deviceSize);
                         return wrong.isEmpty();
                     },
                     10000),
                 qPrintable(wrong));
        host.view->stopRendering();
    }

    void grabBeforeTheFirstShow_data() { addGrabRows(); }

    // grabFramebuffer() gives a null image and starts nothing: no context,
    // no callback, and the format may still be set. A grab of the window does
    // the same on the native kind; the widget surface follows the toolkit's
    // GL widget there, which starts for the grab: the listeners get create
    // and reshape before their first render, and the show goes on from there
    // (on the render thread, the context alone).
    void grabBeforeTheFirstShow() {
        QFETCH(Grab, how);
        Window host;
        auto* picture = new Picture;
        host.view->addRenderListener(*picture);
        const QImage image = grabOf(host, how);
        if (how != Grab::Framebuffer && !ovtest::nativeSurface() && ovtest::renderThread()) {
            // The toolkit makes its context for the grab; the render thread's
            // listeners start at the window's first mapping all the same.
            QCoreApplication::processEvents();
            QCOMPARE(journal.take(), QString());
            QCOMPARE(host.view->getContextGeneration(), 1ul);
            host.window.show();
            QVERIFY(await([&] { return picture->renders > 0; }, 10000));
            host.view->stopRendering();
            QVERIFY(journal.take().startsWith(QStringLiteral("P.create P.reshape P.render")));
            return;
        }
        if (how != Grab::Framebuffer && !ovtest::nativeSurface()) {
            QCoreApplication::processEvents();
            QCOMPARE(journal.take(), QStringLiteral("P.create P.reshape P.render"));
            const int before = picture->renders;
            host.window.show();
            QVERIFY(await([&] { return picture->renders > before; }, 10000));
            host.view->stopRendering();
            return;
        }
        if (how == Grab::Framebuffer)
            QVERIFY(image.isNull());
        QCoreApplication::processEvents();
        QCOMPARE(journal.take(), QString());
        QCOMPARE(host.view->getContextGeneration(), 0ul);
        host.view->setFormat(host.view->format());

        host.view->renderPeriodically(0.01f);
        host.window.show();
        QVERIFY(await([&] { return journal.count(QStringLiteral("P.render")) > 0; }, 10000));
        QCOMPARE(host.view->getContextGeneration(), 1ul);
        host.view->stopRendering();
        QVERIFY(journal.take().startsWith(QStringLiteral("P.create P.reshape P.render")));
    }
};

OV_TEST_MAIN(GrabTest)
#include "tst_grab.moc"
