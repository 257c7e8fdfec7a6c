// Input that has reached the application before a frame starts is seen by
// that frame. A listener sends real input from inside one frame with xdotool,
// which returns once the X server has the event queued for this client, and
// waits until the toolkit has read it; the very next frame must see it. The
// test takes the keyboard focus and moves the pointer, so it needs the display
// to itself.

#include "support/LeakCheck.h"
#include "support/NoopListener.h"
#include "support/Surface.h"
#include "support/Xdotool.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

#include "ov/widget/input/QueuedInput.h"

namespace {

bool hasKeyboard(const QWidget& view) {
    return view.hasFocus();
}

// Sends the input from inside the frame it is armed for, then records what
// the next frame saw.
class Sender : public ovtest::NoopListener {
public:
    void render(ov::OVRenderArea& area) override {
        ++frames;
        if (frames == sendAt) {
            if (!betweenFrames)
                send();
            else
                // Posted calls run first at the next turn of the loop, before
                // the toolkit reads the X connection again.
                QMetaObject::invokeMethod(
                    qApp, [this] { send(); }, Qt::QueuedConnection);
        } else if (frames == sendAt + 1) {
            sentBefore = sent;
            sawKey = area.hasKey(Qt::Key_X);
            sawX = area.getMouseX();
        }
    }

    void send() {
        sent = ovtest::xdotool(command);
        // In the toolkit's queue, not yet delivered: the event loop has not
        // turned since.
        QElapsedTimer waited;
        waited.start();
        while (sent && !ov::inputQueued() && waited.elapsed() < 5000)
            QThread::yieldCurrentThread();
        queued = ov::inputQueued();
        // Past the next deadline, so that the deadline and the input are due
        // at the same turn of the loop.
        while (waited.elapsed() < overrunMilliseconds)
            QThread::yieldCurrentThread();
    }

    QStringList command;
    bool betweenFrames = false; // sent after the frame, before the next turn's
    int overrunMilliseconds = 0;
    int sendAt = -1;
    int frames = 0;
    bool sent = false;
    bool sentBefore = false; // by the start of the next frame
    bool queued = false;
    bool sawKey = false;
    int sawX = -1;
};

} // namespace

class InputLatencyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    ov::OVWidget* host = nullptr;
    Sender* sender = nullptr;

private Q_SLOTS:
    void initTestCase() {
        if (!ovtest::xdotool({QStringLiteral("version")}))
            QSKIP("xdotool is not installed");
    }

    void init() {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        host = new ovtest::Widget;
        layout->addWidget(host);
        sender = new Sender;
        host->addRenderListener(*sender);
        window->resize(400, 300);
        window->move(100, 100);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QObject* surface = ovtest::eventTarget(*host);
        QVERIFY(surface);
        host->renderPeriodically(1.0f / 60.0f);
        const QPoint centre = host->mapToGlobal(host->rect().center());
        QVERIFY(ovtest::xdotool({QStringLiteral("mousemove"), QString::number(centre.x()),
                                 QString::number(centre.y()), QStringLiteral("click"),
                                 QStringLiteral("1")}));
        QTRY_VERIFY_WITH_TIMEOUT(hasKeyboard(*host), 20000);
        QTRY_VERIFY(!host->hasMouseKey(ov::MOUSE_LEFT));
        QTRY_COMPARE(host->getMouseX(), host->rect().center().x());
    }

    void cleanup() {
        ovtest::xdotool({QStringLiteral("keyup"), QStringLiteral("x")});
        window.reset();
        host = nullptr;
        sender = nullptr;
    }

    void nextFrameSeesInput_data() {
        QTest::addColumn<bool>("pointer");
        QTest::addColumn<float>("seconds");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<bool>("betweenFrames");
        QTest::addColumn<int>("overrun");
        for (const bool pointer : {false, true}) {
            const char* input = pointer ? "motion" : "key";
            QTest::addRow("%s, 0 ms, in a frame", input) << pointer << 0.0f << false << false << 0;
            QTest::addRow("%s, 0 ms, between frames", input)
                << pointer << 0.0f << false << true << 0;
            QTest::addRow("%s, exact 1/60 s, frame past the deadline", input)
                << pointer << 1.0f / 60.0f << true << false << 20;
            QTest::addRow("%s, 1/60 s, frame past the timeout", input)
                << pointer << 1.0f / 60.0f << false << false << 20;
        }
    }

    // Every frame's input is taken at its start, so the frame after the one
    // that sent it is the first that can see it, and must.
    void nextFrameSeesInput() {
        QFETCH(bool, pointer);
        QFETCH(float, seconds);
        QFETCH(bool, exact);
        QFETCH(bool, betweenFrames);
        QFETCH(int, overrun);
        const int x = host->rect().center().x() + 37;
        const QPoint to = host->mapToGlobal(QPoint(x, host->rect().center().y()));
        sender->command = pointer ? QStringList{QStringLiteral("mousemove"),
                                                QString::number(to.x()), QString::number(to.y())}
                                  : QStringList{QStringLiteral("keydown"), QStringLiteral("x")};
        sender->betweenFrames = betweenFrames;
        sender->overrunMilliseconds = overrun;
        host->setExactPacing(exact);
        host->renderPeriodically(seconds);
        // A few frames in, once the new pacing has settled.
        sender->sendAt = sender->frames + 5;
        QTRY_VERIFY_WITH_TIMEOUT(sender->frames > sender->sendAt + 1, 10000);
        QVERIFY(sender->sentBefore);
        QVERIFY2(sender->queued, "the toolkit never read the input from the X server");
        if (pointer)
            QCOMPARE(sender->sawX, x);
        else
            QVERIFY(sender->sawKey);
    }
};

OV_TEST_MAIN(InputLatencyTest)
#include "tst_inputlatency.moc"
