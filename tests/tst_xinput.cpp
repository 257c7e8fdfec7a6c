// Real keyboard and mouse input through the X server, driven with xdotool as
// a person at the keyboard would: the toolkit builds the events, with their
// scan codes and modifiers, from what the server reports. The tests take the
// keyboard focus and move the pointer, so they need the display to themselves.

#include "support/Await.h"
#include "support/LeakCheck.h"
#include "support/NoopListener.h"
#include "support/Surface.h"

#include <ov/widget/OVWidget.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using ovtest::eventTarget;

// Runs one xdotool command line, whose commands may be chained, while the
// event loop goes on: frames are painted and events arrive as they come.
bool xdotool(const QStringList& arguments) {
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    process.start(QStringLiteral("xdotool"), arguments);
    loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
                    process.error() == QProcess::UnknownError;
    if (!ok)
        qWarning("xdotool failed: %s", process.readAllStandardError().constData());
    return ok;
}

// "+1 -Shift_L ~a" as xdotool commands: key down, key up, a tap with no time
// between down and up.
QStringList keyCommands(const QString& steps) {
    QStringList commands;
    for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QChar kind = step.at(0);
        commands << (kind == QLatin1Char('+')   ? QStringLiteral("keydown")
                     : kind == QLatin1Char('-') ? QStringLiteral("keyup")
                                                : QStringLiteral("key"))
                 << QStringLiteral("--delay") << QStringLiteral("0") << step.mid(1);
    }
    return commands;
}

// On both kinds the view's focus is its surface's: the widget surface, or
// the native window's container.
bool hasKeyboard(const QWidget& view) {
    return view.hasFocus();
}

// The engine codes held among those that the keys used here can give.
QList<int> heldCodes(const ov::OVWidget& widget) {
    QList<int> held;
    for (int code = 0x20; code <= 0xff; ++code)
        if (widget.hasKey(code))
            held << code;
    for (int code = 0x1000000; code <= 0x10000ff; ++code)
        if (widget.hasKey(code))
            held << code;
    return held;
}

QString describe(const QList<int>& codes) {
    QStringList names;
    for (int code : codes)
        names << QStringLiteral("0x%1").arg(code, 0, 16);
    return names.join(QLatin1Char(' '));
}

// What every frame saw of one key and of the left button, written where the
// frames are drawn and read by the test on the GUI thread.
class Recorder : public ovtest::NoopListener {
public:
    explicit Recorder(int key) : key(key) {}
    void render(ov::OVRenderArea& area) override {
        const bool keyDown = area.hasKey(key);
        const bool buttonDown = area.hasMouseKey(ov::MOUSE_LEFT);
        const std::lock_guard<std::mutex> hold(lock);
        keyFrames.push_back(keyDown);
        buttonFrames.push_back(buttonDown);
    }

    std::vector<bool> frames(bool button) const {
        const std::lock_guard<std::mutex> hold(lock);
        return button ? buttonFrames : keyFrames;
    }

    std::size_t count() const {
        const std::lock_guard<std::mutex> hold(lock);
        return keyFrames.size();
    }

private:
    const int key;
    mutable std::mutex lock;
    std::vector<bool> keyFrames;
    std::vector<bool> buttonFrames;
};

// Counts the releases of one key and of the left button that reach the host,
// and the longest time either was held, by the server's clock.
class ReleaseCount : public QObject {
public:
    explicit ReleaseCount(int key) : key(key) {}
    int of(bool button) const { return button ? buttons : keys; }
    qint64 longestHold() const { return longest; }

    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == this->key && !key->isAutoRepeat())
                note(type == QEvent::KeyRelease, key->timestamp(), keys);
        } else if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            note(type == QEvent::MouseButtonRelease, static_cast<QMouseEvent*>(event)->timestamp(),
                 buttons);
        }
        return false;
    }

private:
    void note(bool release, qint64 at, int& count) {
        if (!release) {
            pressedAt = at;
            return;
        }
        ++count;
        longest = std::max(longest, at - pressedAt);
    }

    const int key;
    int keys = 0;
    int buttons = 0;
    qint64 pressedAt = 0;
    qint64 longest = 0;
};

// The lengths, in frames, of the runs of frames that saw the input held.
QList<int> runsOf(const std::vector<bool>& frames, std::size_t from) {
    QList<int> runs;
    int run = 0;
    for (std::size_t i = from; i < frames.size(); ++i) {
        if (frames[i]) {
            ++run;
        } else if (run > 0) {
            runs << run;
            run = 0;
        }
    }
    if (run > 0)
        runs << run;
    return runs;
}

// Every key the tests press, let go of after each test whatever happened.
const QString everyKey = QStringLiteral(
    "-1 -Shift_L -Shift_R -Control_L -Control_R -Tab -F12 -a -b -c -d -e -f -g -x "
    "-0 -2 -3 -4 -5 -6 -7 -8 -9 -minus -equal -bracketleft -bracketright -semicolon "
    "-apostrophe -grave -backslash -comma -period -slash -h -i -j -k -l -m -n -o -p -q "
    "-r -s -t -u -v -w -y -z");

} // namespace

class XInputTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    ov::OVWidget* host = nullptr;
    Recorder* recorder = nullptr;
    QObject* surface = nullptr;

    QPoint surfaceCentre() const { return host->mapToGlobal(host->rect().center()); }

    // A click into the surface, which gives it the keyboard.
    bool click(QPoint at) {
        return xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                        QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    }

    bool keys(const QString& steps) { return xdotool(keyCommands(steps)); }

    // Everything sent before it has arrived once the marker key is seen held.
    bool markerSeen() {
        return keys(QStringLiteral("+F12")) &&
               QTest::qWaitFor([this] { return host->hasKey(ov::KEY_F12); }, 20000);
    }

    bool markerReleased() {
        return keys(QStringLiteral("-F12")) &&
               QTest::qWaitFor([this] { return !host->hasKey(ov::KEY_F12); }, 20000);
    }

private Q_SLOTS:
    void initTestCase() {
        if (!xdotool({QStringLiteral("version")}))
            QSKIP("xdotool is not installed");
    }

    void init() {
        window = std::make_unique<QWidget>();
        layout = new QVBoxLayout(window.get());
        host = new ovtest::Widget;
        layout->addWidget(host);
        recorder = new Recorder(Qt::Key_X);
        host->addRenderListener(*recorder);
        window->resize(400, 300);
        window->move(100, 100);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        surface = eventTarget(*host);
        QVERIFY(surface);
        host->renderPeriodically(1.0f / 60.0f);
        QVERIFY(click(surfaceCentre()));
        QTRY_VERIFY_WITH_TIMEOUT(hasKeyboard(*host), 20000);
        QTRY_VERIFY(!host->hasMouseKey(ov::MOUSE_LEFT));
    }

    void cleanup() {
        keys(everyKey);
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        window.reset();
        host = nullptr;
        recorder = nullptr;
        surface = nullptr;
    }

    // A release clears what its press recorded, whatever the modifiers do
    // in between; a press records the code of its moment.
    void sequences_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("held");
        QTest::addRow("1, Shift, up 1, up Shift") << "+1 +Shift_L -1 -Shift_L" << QList<int>();
        QTest::addRow("Shift, 1, up Shift, up 1") << "+Shift_L +1 -Shift_L -1" << QList<int>();
        QTest::addRow("Shift, Tab, up Shift, up Tab")
            << "+Shift_L +Tab -Shift_L -Tab" << QList<int>();
        QTest::addRow("Shift, 1: ! is held")
            << "+Shift_L +1" << QList<int>{int(Qt::Key_Exclam), ov::KEY_SHIFT};
        QTest::addRow("Shift, 1, up Shift: ! is still held")
            << "+Shift_L +1 -Shift_L" << QList<int>{int(Qt::Key_Exclam)};
        QTest::addRow("both Shifts, one up: Shift is still held")
            << "+Shift_L +Shift_R -Shift_L" << QList<int>{ov::KEY_SHIFT};
        QTest::addRow("Ctrl, a, up Ctrl, up a") << "+Control_L +a -Control_L -a" << QList<int>();
    }

    void sequences() {
        QFETCH(QString, steps);
        QFETCH(QList<int>, held);
        QVERIFY(keys(steps));
        QVERIFY(markerSeen());
        held << ov::KEY_F12;
        std::sort(held.begin(), held.end());
        QCOMPARE(describe(heldCodes(*host)), describe(held));
    }

    // Random presses and releases of letters, digits, symbols, Shift and
    // Ctrl, then every key let go: nothing is held. OV_TEST_SEED repeats a run.
    void storm() {
        const QStringList pool =
            QStringLiteral("a e q z 1 2 7 0 minus equal bracketleft bracketright "
                           "semicolon apostrophe grave backslash comma period slash "
                           "Shift_L Shift_R Control_L Control_R")
                .split(QLatin1Char(' '));
        const quint32 seed = qEnvironmentVariableIsSet("OV_TEST_SEED")
                                 ? qEnvironmentVariable("OV_TEST_SEED").toUInt()
                                 : QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        QString steps;
        for (int i = 0; i < 4000; ++i) {
            const QString& key = pool.at(random.bounded(pool.size()));
            const int kind = random.bounded(10);
            steps += (kind < 5   ? QLatin1Char('+')
                      : kind < 9 ? QLatin1Char('-')
                                 : QLatin1Char('~')) +
                     key + QLatin1Char(' ');
        }
        for (const QString& key : pool)
            steps += QLatin1Char('-') + key + QLatin1Char(' ');
        QVERIFY(keys(steps));
        QVERIFY(markerSeen());
        const QList<int> held = heldCodes(*host);
        QVERIFY2(held == QList<int>{ov::KEY_F12},
                 qPrintable(QStringLiteral("seed %1 (OV_TEST_SEED=%1 repeats it): held %2")
                                .arg(seed)
                                .arg(describe(held))));
    }

    // Clicks keep the keyboard on the surface; it leaves for another widget
    // or window, and comes back when the window is activated again.
    void focus_data() {
        QTest::addColumn<bool>("release");
        QTest::addRow("held input kept on focus loss") << false;
        QTest::addRow("held input released on focus loss") << true;
    }

    void focus() {
        QFETCH(bool, release);
        host->setReleaseInputOnFocusLoss(release);
        auto* edit = new QLineEdit;
        layout->addWidget(edit);
        edit->show();
        QTRY_VERIFY(edit->isVisible());

        // Click, a down, click, a up, b down and up, click, c down.
        QVERIFY(keys(QStringLiteral("+a")));
        QTRY_VERIFY_WITH_TIMEOUT(host->hasKey(Qt::Key_A), 20000);
        QVERIFY(click(surfaceCentre()));
        QVERIFY(markerSeen());
        QVERIFY(host->hasKey(Qt::Key_A));
        QVERIFY(markerReleased());
        QVERIFY(keys(QStringLiteral("-a")));
        QTRY_VERIFY_WITH_TIMEOUT(!host->hasKey(Qt::Key_A), 20000);
        QVERIFY(keys(QStringLiteral("+b")));
        QTRY_VERIFY_WITH_TIMEOUT(host->hasKey(Qt::Key_B), 20000);
        QVERIFY(keys(QStringLiteral("-b")));
        QTRY_VERIFY_WITH_TIMEOUT(!host->hasKey(Qt::Key_B), 20000);
        QVERIFY(click(surfaceCentre()));
        QVERIFY(keys(QStringLiteral("+c")));
        QTRY_VERIFY_WITH_TIMEOUT(host->hasKey(Qt::Key_C), 20000);
        QVERIFY(keys(QStringLiteral("-c")));
        QTRY_VERIFY_WITH_TIMEOUT(!host->hasKey(Qt::Key_C), 20000);
        QVERIFY(hasKeyboard(*host));

        // Another widget of the window takes the keyboard.
        QVERIFY(keys(QStringLiteral("+d")));
        QTRY_VERIFY_WITH_TIMEOUT(host->hasKey(Qt::Key_D), 20000);
        QVERIFY(click(edit->mapToGlobal(edit->rect().center())));
        QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus() && !hasKeyboard(*host), 20000);
        QVERIFY(keys(QStringLiteral("-d ~e")));
        QTRY_COMPARE_WITH_TIMEOUT(edit->text(), QStringLiteral("e"), 20000);
        QCOMPARE(host->hasKey(Qt::Key_D), !release);
        QVERIFY(!host->hasKey(Qt::Key_E));
        // Back into the surface: d is let go by its next press and release.
        QVERIFY(click(surfaceCentre()));
        QTRY_VERIFY_WITH_TIMEOUT(hasKeyboard(*host), 20000);
        QVERIFY(keys(QStringLiteral("+d -d")));
        QTRY_VERIFY_WITH_TIMEOUT(!host->hasKey(Qt::Key_D), 20000);

        // Another window takes it, and gives it back when this one is
        // activated again, with no click.
        QWidget otherWindow;
        QLineEdit other;
        (new QVBoxLayout(&otherWindow))->addWidget(&other);
        otherWindow.move(600, 100);
        otherWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&otherWindow));
        QVERIFY(keys(QStringLiteral("+f")));
        QTRY_VERIFY_WITH_TIMEOUT(host->hasKey(Qt::Key_F), 20000);
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                         QString::number(otherWindow.winId())}));
        QTRY_VERIFY_WITH_TIMEOUT(other.hasFocus(), 20000);
        QVERIFY(keys(QStringLiteral("-f ~g")));
        QTRY_COMPARE_WITH_TIMEOUT(other.text(), QStringLiteral("g"), 20000);
        QCOMPARE(host->hasKey(Qt::Key_F), !release);
        QVERIFY(!host->hasKey(Qt::Key_G));
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                         QString::number(window->winId())}));
        QVERIFY(keys(QStringLiteral("+g")));
        QTRY_VERIFY_WITH_TIMEOUT(host->hasKey(Qt::Key_G), 20000);
        QVERIFY(keys(QStringLiteral("-g +f -f")));
        QTRY_VERIFY_WITH_TIMEOUT(!host->hasKey(Qt::Key_G) && !host->hasKey(Qt::Key_F), 20000);
        QVERIFY(edit->text() == QLatin1String("e") && other.text() == QLatin1String("g"));
    }

    // Twenty taps at 60 frames a second, each once a frame has started after
    // the one before was let go.
    void taps_data() {
        QTest::addColumn<bool>("sticky");
        QTest::addColumn<bool>("button");
        QTest::addColumn<int>("holdMs");
        for (bool sticky : {true, false})
            for (bool button : {false, true})
                for (int holdMs : {0, 12})
                    QTest::addRow("%s, %s held %d ms", sticky ? "sticky" : "not sticky",
                                  button ? "button" : "key", holdMs)
                        << sticky << button << holdMs;
    }

    void taps() {
        QFETCH(bool, sticky);
        QFETCH(bool, button);
        QFETCH(int, holdMs);
        host->setStickyInput(sticky);
        ReleaseCount releases(Qt::Key_X);
        host->installEventFilter(&releases);
        const int taps = 20;
        const std::size_t from = recorder->count();
        for (int i = 0; i < taps; ++i) {
            QStringList commands;
            if (button)
                commands << QStringLiteral("mousedown") << QStringLiteral("1");
            else
                commands << QStringLiteral("keydown") << QStringLiteral("--delay")
                         << QStringLiteral("0") << QStringLiteral("x");
            if (holdMs > 0)
                commands << QStringLiteral("sleep") << QString::number(holdMs / 1000.0);
            if (button)
                commands << QStringLiteral("mouseup") << QStringLiteral("1");
            else
                commands << QStringLiteral("keyup") << QStringLiteral("--delay")
                         << QStringLiteral("0") << QStringLiteral("x");
            const int released = releases.of(button);
            QVERIFY(xdotool(commands));
            QVERIFY(ovtest::await([&] { return releases.of(button) > released; }, 20000));
            // One frame may have taken its input before the release came; the
            // one after it has the key or button up.
            const std::size_t at = recorder->count();
            QVERIFY(ovtest::await([&] { return recorder->count() > at + 1; }, 20000));
        }
        // Until some frames after the last tap have been painted.
        QVERIFY(markerSeen());
        const std::size_t seen = recorder->count();
        QTRY_VERIFY_WITH_TIMEOUT(recorder->count() > seen + 3, 20000);
        const std::vector<bool> frames = recorder->frames(button);
        const QList<int> runs = runsOf(frames, from);
        const QString report = QStringLiteral("frames that saw each tap: %1").arg([&] {
            QStringList lengths;
            for (int run : runs)
                lengths << QString::number(run);
            return lengths.join(QLatin1Char(' '));
        }());
        QVERIFY2(!frames.back(), qPrintable(report));
        // A tap is seen by the frames that start while it is held, two for a
        // hold shorter than a frame; a loaded machine may hold it longer.
        const int spanned = 2 + int(releases.longestHold() / 16);
        const QString held = QStringLiteral(", held up to %1 ms").arg(releases.longestHold());
        if (sticky) {
            // Each tap seen, by the frames it spanned or the one after it.
            QVERIFY2(runs.size() == taps, qPrintable(report));
            for (int run : runs)
                QVERIFY2(run >= 1 && run <= spanned, qPrintable(report + held));
        } else {
            // Only what is down when a frame starts: no tap is seen by more.
            QVERIFY2(runs.size() <= taps, qPrintable(report));
            for (int run : runs)
                QVERIFY2(run <= spanned, qPrintable(report + held));
        }
    }
};

OV_TEST_MAIN(XInputTest)
#include "tst_xinput.moc"
