// Resident memory of a process with one shown surface that has painted 200
// frames at a 0 ms interval. Built three times: with OV_BENCH_WIDGET an
// OVWidget holding argv[1] no-op listeners (none by default); without it a
// bare QOpenGLWidget that never loads the library, which with OV_BENCH_GLEW
// loads its GL entry points with GLEW as the widget does.
//
// Prints "VmRSS\t<kB>" and "RssAnon\t<kB>" from /proc/self/status.

#ifdef OV_BENCH_WIDGET
#include "../tests/support/NoopListener.h"

#include <ov/widget/OVWidget.h>
#else
#ifdef OV_BENCH_GLEW
#include <GL/glew.h>
#endif
#include <QOpenGLWidget>
#endif

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int frames = 200;
int painted = 0;

void countFrame() {
    if (++painted == frames)
        QCoreApplication::exit(0);
}

void printStatus() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        std::exit(1);
    for (const QByteArray& line : status.readAll().split('\n'))
        for (const char* key : {"VmRSS:", "RssAnon:"})
            if (line.startsWith(key))
                std::printf("%.*s\t%s\n", int(qstrlen(key) - 1), key,
                            line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).constData());
}

// Counts the paints of the GL surface from outside, the same way for both.
class PaintCounter : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Paint && receiver->inherits("QOpenGLWidget"))
            countFrame();
        return false;
    }
};

#ifndef OV_BENCH_WIDGET
class Peer : public QOpenGLWidget {
protected:
#ifdef OV_BENCH_GLEW
    void initializeGL() override {
        glewExperimental = GL_TRUE;
        glewInit();
        glEnable(GL_DEPTH_TEST);
    }
#endif
    void paintGL() override {}
};
#endif

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PaintCounter counter;
    app.installEventFilter(&counter);
#ifdef OV_BENCH_WIDGET
    const int listeners = argc > 1 ? std::atoi(argv[1]) : 0;
    ov::OVWidget surface;
    surface.resize(800, 600);
    for (int i = 0; i < listeners; ++i)
        surface.addRenderListener(*new ovtest::NoopListener);
    surface.renderPeriodically(0.0f);
#else
    Peer surface;
    surface.resize(800, 600);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &surface, qOverload<>(&QWidget::repaint));
    timer.start(0);
#endif
    surface.show();
    app.exec();
    printStatus();
    // For finding out where a difference comes from: the mappings by file.
    if (qEnvironmentVariableIsSet("OV_BENCH_SMAPS")) {
        QFile smaps(QStringLiteral("/proc/self/smaps"));
        QFile copy(qEnvironmentVariable("OV_BENCH_SMAPS"));
        if (smaps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly))
            copy.write(smaps.readAll());
    }
    return 0;
}
