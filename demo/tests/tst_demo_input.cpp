// Drives the running demo through the X server with xdotool, as a person
// would: the key and button events reach it the way real ones do, and the
// demo's trace lines say what its listener saw and did.

#include "DemoProcess.h"

#include <QProcess>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Runs xdotool and returns its standard output; empty on failure.
QByteArray xdotool(const QStringList& arguments, bool* ok = nullptr) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    const bool ended = p.waitForFinished(15000);
    if (!ended)
        p.kill(), p.waitForFinished(2000);
    const bool good = ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = good;
    if (!good)
        qWarning("xdotool %s failed: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                 p.readAllStandardError().constData());
    return p.readAllStandardOutput().trimmed();
}

// The demo runs as a Wayland client when the test does (the Wayland pass).
bool onWayland() {
    return qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("wayland"));
}

constexpr int width = 640;
constexpr int height = 480;

} // namespace

class TestDemoInput : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DemoProcess> demo;
    QString window;
    TraceLine first;

    bool send(const QStringList& arguments) {
        bool ok = false;
        xdotool(arguments, &ok);
        return ok;
    }

private Q_SLOTS:
    void initTestCase() {
        bool ok = false;
        xdotool({QStringLiteral("version")}, &ok);
        if (!ok)
            QSKIP("xdotool is not installed");
        // Into the compositor's window before anything locks the pointer.
        if (onWayland())
            QVERIFY(
                send({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100")}));
    }

    // Each test gets a fresh demo, mapped, focused and already rendering,
    // with the pointer resting in the middle of the render area.
    void init() {
        demo = std::make_unique<DemoProcess>();
        QVERIFY(
            demo->start({QStringLiteral("--trace"), QStringLiteral("1"), QStringLiteral("--size"),
                         QStringLiteral("%1x%2").arg(width).arg(height), QStringLiteral("--pitch"),
                         QStringLiteral("0")}));
        QVERIFY2(demo->nextTrace(first), demo->transcript().constData());
        if (onWayland()) {
            // The compositor (scripts/wayland.sh) shows the demo full-screen in
            // its window at the top-left of the X screen and gives it the
            // keyboard; only relative moves, as a locked pointer parts the
            // compositor's pointer from the X one.
            QVERIFY(send({QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                          QStringLiteral("1"), QStringLiteral("1")}));
        } else {
            // A window that goes while xdotool walks the tree (another
            // client's) ends the search with BadWindow: it is asked again.
            QByteArray found;
            for (int attempt = 0; attempt < 5 && found.isEmpty(); ++attempt) {
                bool ok = false;
                found = xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                                 QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(demo->pid())},
                                &ok);
                if (!ok)
                    found.clear();
            }
            QVERIFY2(!found.isEmpty(), "demo window not found");
            window = QString::fromLatin1(found.split('\n').first());
            QVERIFY(send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
            QVERIFY(send({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                          QString::number(width / 2), QString::number(height / 2)}));
        }
        // A few frames after focusing, so that the events above have arrived.
        QVERIFY(demo->waitForTrace([this](const TraceLine& t) { return t.frame > first.frame + 3; },
                                   first));
    }

    void cleanup() {
        // Nothing stays pressed for the next test, whatever happened here.
        xdotool({QStringLiteral("keyup"), QStringLiteral("w"), QStringLiteral("Escape")});
        xdotool({QStringLiteral("mouseup"), QStringLiteral("3")});
        demo.reset();
    }

    void holdingWMovesForward() {
        QVERIFY(first.keys.isEmpty());
        const QVector3D start = first.position;
        QVERIFY(send({QStringLiteral("keydown"), QStringLiteral("w")}));
        TraceLine moved;
        // Heading 0 and level: forward is -z, and nothing else changes.
        const bool went = demo->waitForTrace(
            [&](const TraceLine& t) {
                return t.keys.contains(QLatin1String("W")) && t.position.z() < start.z() - 1.0f;
            },
            moved);
        QVERIFY(send({QStringLiteral("keyup"), QStringLiteral("w")}));
        QVERIFY2(went, demo->transcript().constData());
        QCOMPARE(moved.position.x(), start.x());
        QCOMPARE(moved.position.y(), start.y());

        TraceLine released;
        QVERIFY(demo->waitForTrace([](const TraceLine& t) { return t.keys.isEmpty(); }, released));
        TraceLine later;
        QVERIFY(demo->waitForTrace(
            [&](const TraceLine& t) { return t.frame >= released.frame + 10; }, later));
        QCOMPARE(later.position, released.position);
    }

    void rightDragTurnsTheView() {
        QVERIFY(send({QStringLiteral("mousedown"), QStringLiteral("3")}));
        TraceLine line;
        QVERIFY2(demo->waitForTrace([](const TraceLine& t) { return t.right; }, line),
                 demo->transcript().constData());
        // The demo puts the pointer back in the middle every frame, so each
        // step away from it is a fresh displacement. Right turns right.
        bool turned = false;
        for (int step = 0; step < 100 && !turned; ++step) {
            QVERIFY(send({QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                          QStringLiteral("12"), QStringLiteral("0")}));
            QVERIFY(demo->nextTrace(line));
            turned = line.yaw > first.yaw + 5.0;
        }
        QVERIFY2(turned, qPrintable(QStringLiteral("yaw %1 -> %2").arg(first.yaw).arg(line.yaw)));
        QVERIFY2(std::abs(line.pitch - first.pitch) < 2.0, qPrintable(QString::number(line.pitch)));
        QVERIFY(line.position == first.position);

        // Up on the screen looks up.
        const double pitchBefore = line.pitch;
        bool raised = false;
        for (int step = 0; step < 100 && !raised; ++step) {
            QVERIFY(send({QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                          QStringLiteral("0"), QStringLiteral("-12")}));
            QVERIFY(demo->nextTrace(line));
            raised = line.pitch > pitchBefore + 5.0;
        }
        QVERIFY2(raised,
                 qPrintable(QStringLiteral("pitch %1 -> %2").arg(pitchBefore).arg(line.pitch)));

        QVERIFY(send({QStringLiteral("mouseup"), QStringLiteral("3")}));
        TraceLine released;
        QVERIFY(demo->waitForTrace([](const TraceLine& t) { return !t.right; }, released));
        // Without the button, moving the pointer turns nothing.
        QVERIFY(send({QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                      QStringLiteral("40"), QStringLiteral("0")}));
        TraceLine later;
        QVERIFY(demo->waitForTrace(
            [&](const TraceLine& t) { return t.frame >= released.frame + 10; }, later));
        QCOMPARE(later.yaw, released.yaw);
    }

    void wheelChangesTheFieldOfView() {
        // Button 4 is the wheel turned away from the user: zoom in.
        QVERIFY(send({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"),
                      QStringLiteral("4")}));
        TraceLine narrower;
        QVERIFY2(demo->waitForTrace([&](const TraceLine& t) { return t.fov < first.fov - 1.0; },
                                    narrower),
                 demo->transcript().constData());
        QVERIFY(send({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("6"),
                      QStringLiteral("5")}));
        TraceLine wider;
        QVERIFY(
            demo->waitForTrace([&](const TraceLine& t) { return t.fov > first.fov + 1.0; }, wider));
    }

    void escapeEndsTheDemo_data() {
        QTest::addColumn<QStringList>("press");
        QTest::addColumn<QStringList>("release");
        QTest::addRow("held") << QStringList{QStringLiteral("keydown"), QStringLiteral("Escape")}
                              << QStringList{QStringLiteral("keyup"), QStringLiteral("Escape")};
        // Down and up between two frames: the demo's input is sticky.
        QTest::addRow("tapped") << QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                                               QStringLiteral("0"), QStringLiteral("Escape")}
                                << QStringList();
    }

    void escapeEndsTheDemo() {
        QFETCH(QStringList, press);
        QFETCH(QStringList, release);
        QVERIFY(send(press));
        const bool ended = demo->finish();
        if (!release.isEmpty())
            QVERIFY(send(release));
        QVERIFY2(ended, demo->transcript().constData());
        QVERIFY(!demo->crashed());
        QCOMPARE(demo->exitCode(), 0);
        // The window closed because rendering finished, not for another reason.
        QVERIFY2(demo->output().contains("\nfinished frames="), demo->output().constData());
        QVERIFY(demo->output().contains("keys=Escape"));
    }
};

QTEST_GUILESS_MAIN(TestDemoInput)
#include "tst_demo_input.moc"
