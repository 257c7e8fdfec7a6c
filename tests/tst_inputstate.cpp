// The held keys and buttons as the input state keeps them, fed with events
// as the toolkit builds them from a real keyboard (with native scan codes)
// and with the frame boundaries that the widget reports.

#include "ov/widget/input/InputState.h"

#include <ov/render/KeyCodes.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <map>
#include <vector>

namespace {

// The keys the scripts below name, as the toolkit codes them.
int qtKey(const QString& name) {
    static const std::map<QString, int> keys{
        {QStringLiteral("1"), Qt::Key_1},          {QStringLiteral("!"), Qt::Key_Exclam},
        {QStringLiteral("A"), Qt::Key_A},          {QStringLiteral("Shift"), Qt::Key_Shift},
        {QStringLiteral("Tab"), Qt::Key_Tab},      {QStringLiteral("Backtab"), Qt::Key_Backtab},
        {QStringLiteral("Escape"), Qt::Key_Escape}};
    const auto it = keys.find(name);
    return it == keys.end() ? -1 : it->second;
}

// The engine codes a check names: the code of the key, or F3 for Backtab's
// value.
int engineCode(const QString& name) {
    if (name == QLatin1String("Backtab"))
        return ov::KEY_F3;
    if (name == QLatin1String("Shift"))
        return ov::KEY_SHIFT;
    if (name == QLatin1String("Escape"))
        return ov::KEY_ESCAPE;
    return qtKey(name);
}

QMouseEvent mouseEvent(QEvent::Type type) {
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    return QMouseEvent(type, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, buttons, Qt::NoModifier);
}

} // namespace

class InputStateTest : public QObject {
    Q_OBJECT

    // Runs a script on a fresh state and fails at the first check that does
    // not hold. Steps, separated by spaces:
    //   pKEY/SCAN, rKEY/SCAN  a key press or release with that scan code (0: none)
    //   bp, br                the left button pressed, released
    //   [  ]  F               a frame starts, ends; a whole frame
    //   +KEY  -KEY  +L  -L    the engine code of KEY, or the left button, held or not
    //   off  end  lost        sticky input switched off; rendering ended; focus lost
    void run(const QString& script, bool sticky) {
        ov::InputState input;
        input.setSticky(sticky);
        input.setReleaseOnFocusLoss(true);
        for (const QString& step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QChar kind = step.at(0);
            const QString rest = step.mid(1);
            if (step == QLatin1String("bp") || step == QLatin1String("br")) {
                const QMouseEvent event =
                    mouseEvent(step == QLatin1String("bp") ? QEvent::MouseButtonPress
                                                           : QEvent::MouseButtonRelease);
                if (step == QLatin1String("bp"))
                    input.mousePress(event, 10);
                else
                    input.mouseRelease(event, 10);
            } else if (kind == QLatin1Char('p') || kind == QLatin1Char('r')) {
                const QStringList parts = rest.split(QLatin1Char('/'));
                QVERIFY2(parts.size() == 2 && qtKey(parts[0]) != -1, qPrintable(step));
                const bool press = kind == QLatin1Char('p');
                const QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease,
                                      qtKey(parts[0]), Qt::NoModifier, parts[1].toUInt(), 0, 0);
                if (press)
                    input.keyPress(event);
                else
                    input.keyRelease(event);
            } else if (step == QLatin1String("[")) {
                input.frameStarted();
            } else if (step == QLatin1String("]")) {
                input.frameEnded();
            } else if (step == QLatin1String("F")) {
                input.frameStarted();
                input.frameEnded();
            } else if (step == QLatin1String("off")) {
                input.setSticky(false);
            } else if (step == QLatin1String("end")) {
                input.framesEnded();
            } else if (step == QLatin1String("lost")) {
                input.focusLost();
            } else if (kind == QLatin1Char('+') || kind == QLatin1Char('-')) {
                const bool held = rest == QLatin1String("L") ? input.hasMouseKey(ov::MOUSE_LEFT)
                                                             : input.hasKey(engineCode(rest));
                QVERIFY2(held == (kind == QLatin1Char('+')),
                         qPrintable(QStringLiteral("%1 in: %2").arg(step, script)));
            } else {
                QFAIL(qPrintable(QStringLiteral("bad step ") + step));
            }
        }
    }

private Q_SLOTS:
    void pairing_data() {
        QTest::addColumn<QString>("script");
        // Scan codes as the X server gives them: 1 is 10, Tab 23, the Shifts 50 and 62.
        QTest::addRow("1, Shift, release 1 as !")
            << "p1/10 pShift/50 r!/10 +Shift -1 -! rShift/50 -Shift";
        QTest::addRow("Shift, 1 gives ! while 1 is down")
            << "pShift/50 p!/10 +! -1 rShift/50 +! -Shift r1/10 -! -1";
        QTest::addRow("Shift+Tab is Backtab until Tab is up")
            << "pShift/50 pBacktab/23 +Backtab rShift/50 +Backtab rTab/23 -Backtab -Tab";
        QTest::addRow("both Shifts: held until the last is up")
            << "pShift/50 pShift/62 rShift/50 +Shift rShift/62 -Shift";
        QTest::addRow("a key pressed twice records its second code")
            << "p1/10 p!/10 -1 +! r!/10 -! -1";
        QTest::addRow("a release with no press changes nothing") << "p1/11 r1/10 +1 r1/11 -1";
        QTest::addRow("no scan code: the key code pairs them") << "pA/0 +A rA/0 -A";
        // Synthetic events come without a scan code: the key code pairs them
        // with the real ones.
        QTest::addRow("a release without a scan code ends the press with one")
            << "p1/49 r1/0 -1 r1/49 -1";
        QTest::addRow("a release with a scan code ends the press without one")
            << "pA/0 rA/38 -A rA/0 -A";
        QTest::addRow("a shifted code pairs with the press that gave it")
            << "pShift/50 p!/10 rShift/50 r!/0 -! -1";
        QTest::addRow("another key code pairs nothing") << "p1/10 rA/0 +1 pA/0 r1/10 -1 +A rA/0 -A";
        QTest::addRow("a synthetic press of a key held for real replaces it")
            << "pA/38 pA/0 +A rA/38 -A";
        QTest::addRow("a real press of a key held synthetically replaces it")
            << "pA/0 pA/38 +A rA/0 -A rA/38 -A";
        QTest::addRow("both Shifts up, one release synthetic, in either order")
            << "pShift/50 pShift/62 rShift/0 +Shift rShift/62 -Shift "
               "pShift/50 pShift/62 rShift/0 +Shift rShift/50 -Shift "
               "pShift/50 pShift/62 rShift/62 rShift/0 -Shift";
        QTest::addRow("both Shifts, both releases synthetic")
            << "pShift/50 pShift/62 rShift/0 +Shift rShift/0 -Shift";
        QTest::addRow("focus loss lets go of everything")
            << "p1/10 pShift/50 bp lost -1 -Shift -L r1/10 p1/10 +1 r1/10 -1";
    }

    void pairing() {
        QFETCH(QString, script);
        run(script, false);
        if (QTest::currentTestFailed())
            return;
        // Sticky input changes none of it once a frame has seen each press.
        run(script.replace(QRegularExpression(QStringLiteral("(p\\S+|bp)")),
                           QStringLiteral("\\1 F")),
            true);
    }

    void sticky_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("sticky");
        QTest::addRow("off: a tap between frames is never seen")
            << "F pA/38 rA/38 -A [ -A ]" << false;
        QTest::addRow("off: a click between frames") << "F bp br -L" << false;
        QTest::addRow("a tap between frames is held through the next")
            << "F pA/38 rA/38 +A [ +A ] -A" << true;
        QTest::addRow("a tap before the first frame") << "pA/38 rA/38 +A F -A" << true;
        QTest::addRow("a click between frames") << "F bp br +L [ +L ] -L" << true;
        QTest::addRow("a frame saw it: the release is at once")
            << "pA/38 F rA/38 -A bp F br -L" << true;
        QTest::addRow("tapped inside a frame: through the next one")
            << "[ pA/38 rA/38 ] +A [ +A ] -A" << true;
        QTest::addRow("a frame under way saw it: the release is at once")
            << "pA/38 [ rA/38 -A ] -A" << true;
        QTest::addRow("a double tap is one") << "F pA/38 rA/38 pA/38 rA/38 +A F -A" << true;
        QTest::addRow("tapped then held: held on") << "F pA/38 rA/38 pA/38 F +A rA/38 -A" << true;
        QTest::addRow("the tapped code is the one kept") << "F p!/10 r1/10 +! -1 F -! -1" << true;
        QTest::addRow("switched off: what waits goes") << "F pA/38 rA/38 bp br off -A -L" << true;
        QTest::addRow("rendering over: what waits goes, and nothing waits")
            << "F pA/38 rA/38 end -A pA/38 rA/38 -A bp br -L" << true;
        QTest::addRow("focus loss: what waits goes") << "F pA/38 rA/38 bp br lost -A -L" << true;
    }

    void sticky() {
        QFETCH(QString, script);
        QFETCH(bool, sticky);
        run(script, sticky);
    }

    // Real keys pressed and released in any order, each event with or without
    // its scan code, then every key up: nothing is held.
    void storm() {
        const QStringList keys{QStringLiteral("A/38"), QStringLiteral("1/10"),
                               QStringLiteral("Tab/23"), QStringLiteral("Shift/50"),
                               QStringLiteral("Shift/62")};
        for (quint32 seed = 1; seed <= 1000; ++seed) {
            QRandomGenerator random(seed);
            QStringList steps;
            std::vector<bool> down(std::size_t(keys.size()), false);
            const auto toggle = [&](int key) {
                const QString event =
                    (down[std::size_t(key)] ? QLatin1Char('r') : QLatin1Char('p')) + keys.at(key);
                steps << (random.bounded(2) == 0
                              ? event
                              : event.section(QLatin1Char('/'), 0, 0) + QLatin1String("/0"));
                down[std::size_t(key)] = !down[std::size_t(key)];
            };
            for (int i = 0; i < 60; ++i) {
                if (random.bounded(8) == 0)
                    steps << QStringLiteral("F");
                else
                    toggle(random.bounded(int(keys.size())));
            }
            for (int key = 0; key < keys.size(); ++key)
                if (down[std::size_t(key)])
                    toggle(key);
            steps << QStringLiteral("F -A -1 -Tab -Shift");
            const bool sticky = random.bounded(2) == 0;
            run(steps.join(QLatin1Char(' ')), sticky);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("seed %1, sticky %2").arg(seed).arg(sticky)));
        }
    }
};

QTEST_GUILESS_MAIN(InputStateTest)
#include "tst_inputstate.moc"
