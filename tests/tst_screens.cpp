// A change of device pixel ratio alone, with no change of size: the window
// moved to a monitor of another ratio, or its monitor removed. Two RandR
// monitors split the virtual X screen, at ratios 1 and 2 (QT_SCREEN_SCALE_FACTORS,
// set before the application); each case makes them anew and removes them.

#include "support/Await.h"
#include "support/LeakCheck.h"
#include "support/Platform.h"
#include "support/Surface.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include <array>
#include <vector>

namespace {

const QString leftMonitor = QStringLiteral("ov-left");
const QString rightMonitor = QStringLiteral("ov-right");

bool xrandr(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("xrandr"), arguments);
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("xrandr %s: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                 p.readAllStandardError().constData());
        return false;
    }
    return true;
}

QScreen* screenNamed(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

struct Shape {
    int width, height;
    double ratio;
};

// What the listener was told, and what its frames drew into.
struct Seen {
    std::vector<Shape> reshapes;
    int frames = 0;
    Shape lastFrame{0, 0, 0};
    // The framebuffer object the frame drew into, where it is one; else 0.
    QSize bufferSize;
    // A frame's clear colour, read back at the far corner of its framebuffer
    // size: a buffer any smaller does not hold that pixel.
    bool cornerDrawn = false;
};

class Recorder : public ov::OVRenderListener {
public:
    explicit Recorder(Seen& seen) : seen(seen) {}
    void create(ov::OVRenderArea&) override {}
    void reshape(ov::OVRenderArea& area) override { seen.reshapes.push_back(shape(area)); }
    void render(ov::OVRenderArea& area) override {
        ++seen.frames;
        seen.lastFrame = shape(area);
        QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
        gl->glClearColor(1, 0, 1, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        std::array<GLubyte, 4> corner = {0, 0, 0, 0};
        gl->glReadPixels(area.getFramebufferWidth() - 1, area.getFramebufferHeight() - 1, 1, 1,
                         GL_RGBA, GL_UNSIGNED_BYTE, corner.data());
        seen.cornerDrawn = corner == std::array<GLubyte, 4>{255, 0, 255, 255};
        seen.bufferSize = QSize();
        if (area.getDefaultFramebuffer() == 0)
            return;
        GLint type = 0, name = 0;
        gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type != GL_TEXTURE)
            return;
        gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        GLint width = 0, height = 0;
        gl->glBindTexture(GL_TEXTURE_2D, GLuint(name));
        gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        seen.bufferSize = QSize(width, height);
    }
    void stop(ov::OVRenderArea&) override {}

private:
    static Shape shape(ov::OVRenderArea& area) {
        return {area.getFramebufferWidth(), area.getFramebufferHeight(),
                area.getDevicePixelRatio()};
    }
    Seen& seen;
};

// The size of the X window that shows the native surface.
QSize nativeWindowSize(ov::OVWidget& widget) {
    auto* surface = qobject_cast<QWindow*>(ovtest::eventTarget(widget));
    if (!surface)
        return {};
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(surface->winId())});
    if (!p.waitForFinished(15000))
        return {};
    const QString info = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QRegularExpression width(QStringLiteral("Width: (\\d+)"));
    const QRegularExpression height(QStringLiteral("Height: (\\d+)"));
    return QSize(width.match(info).captured(1).toInt(), height.match(info).captured(1).toInt());
}

} // namespace

class ScreensTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (ovtest::onWayland())
            QSKIP("monitors are made with X RandR, which a Wayland client cannot use");
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        QSKIP("Qt 5's xcb platform takes its screens from RandR outputs, and the virtual X "
              "server has one; it does not see RandR monitors");
#endif
    }

    // Two monitors side by side, the left one holding the X screen's output.
    void init() {
        // Left behind by a run that did not get to its cleanup.
        for (const QString& name : {leftMonitor, rightMonitor})
            if (screenNamed(name))
                xrandr({QStringLiteral("--delmonitor"), name});
        QVERIFY(xrandr({QStringLiteral("--setmonitor"), leftMonitor,
                        QStringLiteral("800/211x1200/317+0+0"), QStringLiteral("screen")}));
        QVERIFY(xrandr({QStringLiteral("--setmonitor"), rightMonitor,
                        QStringLiteral("800/211x1200/317+800+0"), QStringLiteral("none")}));
        QTRY_VERIFY(screenNamed(leftMonitor) && screenNamed(rightMonitor));
        QCOMPARE(screenNamed(leftMonitor)->devicePixelRatio(), 1.0);
        QCOMPARE(screenNamed(rightMonitor)->devicePixelRatio(), 2.0);
    }

    // Back to the X screen's own monitor.
    void cleanup() {
        xrandr({QStringLiteral("--delmonitor"), rightMonitor});
        xrandr({QStringLiteral("--delmonitor"), leftMonitor});
        QTRY_VERIFY(!screenNamed(leftMonitor) && !screenNamed(rightMonitor));
    }

    void ratioChangeReshapes_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("removeMonitor");
        QTest::addColumn<double>("ratio");
        QTest::addRow("moved to the monitor at ratio 2") << leftMonitor << false << 2.0;
        QTest::addRow("moved to the monitor at ratio 1") << rightMonitor << false << 1.0;
        QTest::addRow("its monitor at ratio 2 removed") << rightMonitor << true << 1.0;
    }

    // One reshape with the new framebuffer size and ratio, before the first
    // frame at them, and every later frame draws into a buffer of that size.
    void ratioChangeReshapes() {
        QFETCH(QString, from);
        QFETCH(bool, removeMonitor);
        QFETCH(double, ratio);
        const QRect start = screenNamed(from)->geometry();
        const QRect other =
            screenNamed(from == leftMonitor ? rightMonitor : leftMonitor)->geometry();
        Seen seen;
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* widget = new ovtest::Widget;
        widget->addRenderListener(*new Recorder(seen));
        layout->addWidget(widget);
        window.setGeometry(QRect(start.topLeft() + QPoint(50, 50), QSize(200, 150)));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        widget->renderPeriodically(0.01f);
        QVERIFY(ovtest::await([&] { return seen.frames > 3; }, 5000));
        QCOMPARE(window.windowHandle()->screen()->name(), from);
        const double before = from == leftMonitor ? 1.0 : 2.0;
        QCOMPARE(seen.reshapes.back().ratio, before);
        const std::size_t reshapes = seen.reshapes.size();

        if (removeMonitor)
            QVERIFY(xrandr({QStringLiteral("--delmonitor"), from}));
        else
            window.move(other.topLeft() + QPoint(50, 50));
        const int width = qRound(200 * ratio), height = qRound(150 * ratio);
        const bool reached = ovtest::await(
            [&] { return seen.lastFrame.ratio == ratio && seen.lastFrame.width == width; }, 5000);
        QVERIFY2(reached, qPrintable(QStringLiteral("frames at %1 x %2, ratio %3")
                                         .arg(seen.lastFrame.width)
                                         .arg(seen.lastFrame.height)
                                         .arg(seen.lastFrame.ratio)));
        const int frames = seen.frames;
        QVERIFY(ovtest::await([&] { return seen.frames > frames + 3; }, 5000));

        QCOMPARE(seen.reshapes.size(), reshapes + 1);
        QCOMPARE(seen.reshapes.back().width, width);
        QCOMPARE(seen.reshapes.back().height, height);
        QCOMPARE(seen.reshapes.back().ratio, ratio);
        QCOMPARE(seen.lastFrame.height, height);
        QVERIFY(seen.cornerDrawn);
        if (ovtest::nativeSurface())
            QCOMPARE(nativeWindowSize(*widget), QSize(width, height));
        else
            QCOMPARE(seen.bufferSize, QSize(width, height));
    }
};

int main(int argc, char** argv) {
    // By the monitors' names, which the toolkit takes from RandR.
    qputenv("QT_SCREEN_SCALE_FACTORS", "ov-left=1;ov-right=2");
    QApplication app(argc, argv);
    int status;
    {
        ScreensTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    OV_LEAK_CHECK();
    return status;
}
#include "tst_screens.moc"
