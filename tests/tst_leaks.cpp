// Many widgets created, shown, rendered and destroyed, each with listeners in
// every state: every listener is deleted exactly once, and nothing is left
// behind (checked by LeakSanitizer in the sanitizer tree, by valgrind in a
// short run).
//
//   tst_leaks [--widgets N] [QtTest options]

#include "support/Await.h"
#include "support/Compat.h"
#include "support/LeakCheck.h"
#include "support/Surface.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QSignalSpy>
#include <QSurfaceFormat>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

int widgetCount = 1000;

// Atomic: with the render thread, the listeners count on that thread.
struct Counts {
    std::atomic<int> constructed{0}, destroyed{0}, frames{0};
};

class Counted : public ov::OVRenderListener {
public:
    // own, if given, counts this listener's frames alone.
    explicit Counted(Counts& counts, std::atomic<int>* own = nullptr) : counts(counts), own(own) {
        ++counts.constructed;
    }
    ~Counted() override { ++counts.destroyed; }
    void create(ov::OVRenderArea&) override {}
    void reshape(ov::OVRenderArea&) override {}
    void render(ov::OVRenderArea&) override {
        ++counts.frames;
        if (own)
            ++*own;
    }
    void stop(ov::OVRenderArea&) override {}

private:
    Counts& counts;
    std::atomic<int>* own;
};

// Heap bytes in use, mapped blocks included: memory kept but still reachable
// is invisible to a leak checker and shows here. Unlike the resident size it
// does not depend on when freed memory goes back to the system.
long long heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// Paints a frame: the widget surface on request, since the toolkit may defer
// a repaint() that follows a composition closely, and a grab reads the frame
// it holds. A
// native window draws only while exposed: on Wayland the toolkit takes it for
// hidden while the compositor is more than 100 ms late with a frame callback,
// until the callback comes. The render thread draws either once the call has
// returned.
void drawFrame(ov::OVWidget& widget, const std::atomic<int>& frames) {
    if (ovtest::nativeSurface()) {
        const auto* window = qobject_cast<QWindow*>(ovtest::eventTarget(widget));
        QVERIFY(window);
        QVERIFY(ovtest::await([window] { return window->isExposed(); }, 30000));
        const int before = frames;
        ovtest::paintNow(widget);
        if (ovtest::renderThread())
            QVERIFY(ovtest::await([&] { return frames > before; }, 30000));
    } else if (ovtest::renderThread()) {
        // frameSwapped tells of the swaps since the GUI thread's last turn,
        // which may be one before the request's.
        const int before = frames;
        widget.requestFrame();
        QVERIFY(ovtest::await([&] { return frames > before; }, 30000));
    } else {
        QSignalSpy swapped(&widget, &ov::OVWidget::frameSwapped);
        widget.requestFrame();
        QVERIFY(swapped.wait(30000));
    }
}

// With the render thread, returns once no frame runs or waits there: a
// pacing change waits for the frame under way, and a request on its way takes
// two turns of the render thread. The GUI thread, here, asks for no more.
void settleFrames(ov::OVWidget& widget) {
    widget.setExactPacing(false);
    widget.setExactPacing(false);
}

} // namespace

class LeaksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void manyWidgets() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        window.resize(200, 160);
        window.move(1300, 950); // clear of the other suites' windows at the origin
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        Counts counts;
        int refused = 0;
        long long warmedUp = -1;
        for (int i = 0; i < widgetCount; ++i) {
            if (i == widgetCount / 5)
                warmedUp = heapInUse(); // the driver's caches are filled by now
            auto* widget = ovtest::makeWidget();
            std::atomic<int> drawnFrames{0};
            auto* drawn = new Counted(counts, &drawnFrames);
            auto* twice = new Counted(counts);
            auto* removed = new Counted(counts);
            widget->addRenderListener(*drawn);
            widget->addRenderListener(*twice);
            widget->addRenderListener(*twice);
            widget->addRenderListener(*removed);
            layout->addWidget(widget);
            const int framesBefore = counts.frames;
            widget->show();
            QVERIFY(ovtest::await([&] { return counts.frames > framesBefore; }, 30000)); // painted
            auto* late = new Counted(counts); // never sees a resize
            widget->addRenderListener(*late);
            if (ovtest::renderThread())
                settleFrames(*widget);
            const int framesShown = counts.frames;
            const int drawnShown = drawnFrames;
            for (int frame = 0; frame < 3; ++frame) {
                drawFrame(*widget, drawnFrames);
                if (QTest::currentTestFailed())
                    return;
            }
            // A window exposed again paints a frame of its own.
            QVERIFY(drawnFrames - drawnShown >= 3);
            // Every frame reaches drawn, twice registered (once), removed and late;
            // on the render thread, once the last one is over.
            if (ovtest::renderThread())
                QVERIFY(ovtest::await(
                    [&] { return counts.frames - framesShown == 4 * (drawnFrames - drawnShown); },
                    30000));
            else
                QCOMPARE(counts.frames - framesShown, 4 * (drawnFrames - drawnShown));
            widget->deleteRenderListener(*removed);
            switch (i % 3) {
            case 0:
                break; // destroyed while running
            case 1:
                widget->stopRendering();
                break;
            case 2:
                widget->deleteRenderListeners();
                break;
            }
            if (i % 3 != 0) {
                // A stopped widget leaves it with the caller.
                const auto refusedOne = std::make_unique<Counted>(counts);
                widget->addRenderListener(*refusedOne);
                ++refused;
            }
            delete widget;
            QCOMPARE(counts.destroyed.load(), counts.constructed.load());
        }
        QCOMPARE(counts.constructed.load(), widgetCount * 4 + refused);
        QVERIFY2(counts.frames >= widgetCount * 3 * 4,
                 qPrintable(QString::number(counts.frames.load())));
        const double growth = double(heapInUse() - warmedUp) / (1 << 20);
        qInfo("%d widgets, %d listeners deleted, %d frames, heap in use %+.1f MiB after the "
              "first %d",
              widgetCount, counts.destroyed.load(), counts.frames.load(), growth, widgetCount / 5);
#if !defined(__SANITIZE_ADDRESS__) // its quarantine holds freed memory on purpose
        // 800 widgets leaking 10 KiB each would show as 8 MiB.
        if (widgetCount >= 500)
            QVERIFY2(growth < 8.0, qPrintable(QString::number(growth)));
#endif
    }
};

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    const auto option = std::find_if(
        args.begin(), args.end(), [](const char* arg) { return qstrcmp(arg, "--widgets") == 0; });
    if (option != args.end() && option + 1 != args.end()) {
        widgetCount = std::max(1, QByteArray(*(option + 1)).toInt());
        args.erase(option, option + 2);
    }
    // Frames as soon as they are drawn: a swap that waits for the display
    // would take the widgets' frames minutes. Pacing is another suite's. Not
    // on Wayland before Qt 6.5: its client destroys a frame callback on two
    // threads at once when a window that swaps without waiting goes as the
    // compositor's frame comes, and aborts (a bare QWindow with a
    // QOpenGLContext does the same).
    if (QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) ||
        !qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("wayland"))) {
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        format.setSwapInterval(0);
        QSurfaceFormat::setDefaultFormat(format);
    }
    int count = int(args.size());
    QApplication app(count, args.data());
    int status;
    {
        LeaksTest test;
        status = QTest::qExec(&test, count, args.data());
    }
    OV_LEAK_CHECK();
    return status;
}

#include "tst_leaks.moc"
