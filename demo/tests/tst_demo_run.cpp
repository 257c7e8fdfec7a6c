// Runs the demo binary headless: what its screenshots show from known camera
// placements, how it fails on an old driver and on a bad command line.

#include "DemoProcess.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

enum class Colour { Sky, Ground, Red, Other };

const char* name(Colour c) {
    switch (c) {
    case Colour::Sky:
        return "sky";
    case Colour::Ground:
        return "ground";
    case Colour::Red:
        return "red cube";
    case Colour::Other:
        break;
    }
    return "other";
}

// The scene's palette as lit from above: a pale blue sky, a dark green ground
// with darker grid lines, and the cube's strong red, each far from the others.
Colour classify(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (b > 170 && b > r + 40 && b > g + 10)
        return Colour::Sky;
    if (g > r && g > b && g < 150)
        return Colour::Ground;
    if (r > 100 && r > 2 * g && r > 2 * b)
        return Colour::Red;
    return Colour::Other;
}

// A point given as fractions of the width and height, top-left origin.
struct Probe {
    double x;
    double y;
    Colour expected;
};

QRgb pixelAt(const QImage& image, double fx, double fy) {
    return image.pixel(qBound(0, static_cast<int>(fx * image.width()), image.width() - 1),
                       qBound(0, static_cast<int>(fy * image.height()), image.height() - 1));
}

int countRed(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += classify(image.pixel(x, y)) == Colour::Red;
    return n;
}

} // namespace

Q_DECLARE_METATYPE(QList<Probe>)

class TestDemoRun : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;

    // Runs the demo for a few frames at 640x480 (unless `extra` says otherwise)
    // and loads its screenshot.
    QImage shoot(const QString& file, const QStringList& extra,
                 const QProcessEnvironment& env = QProcessEnvironment()) {
        const QString path = dir.filePath(file);
        QByteArray errors;
        const int code = DemoProcess::run(
            QStringList{QStringLiteral("--frames"), QStringLiteral("5"), QStringLiteral("--size"),
                        QStringLiteral("640x480"), QStringLiteral("--interval"),
                        QStringLiteral("0"), QStringLiteral("--screenshot"), path} +
                extra,
            &errors, env);
        if (code != 0)
            qWarning("demo exited with %d: %s", code, errors.constData());
        return QImage(path);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void screenshotShowsTheView_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<Probe>>("probes");
        // The camera starts at (0, 2, 10), looking down -z and 8 degrees
        // down at the red 2x2x2 cube on the origin.
        QTest::addRow("start") << QStringList()
                               << QList<Probe>{{0.5, 0.5, Colour::Red},
                                               {0.5, 0.95, Colour::Ground},
                                               {0.5, 0.03, Colour::Sky},
                                               {0.66, 0.48, Colour::Ground},
                                               {0.34, 0.48, Colour::Ground}};
        // Three times closer, the cube fills the middle third.
        QTest::addRow("closer") << QStringList{QStringLiteral("--position"),
                                               QStringLiteral("0,2,4")}
                                << QList<Probe>{{0.5, 0.5, Colour::Red},
                                                {0.66, 0.48, Colour::Red},
                                                {0.34, 0.48, Colour::Red},
                                                {0.5, 0.03, Colour::Sky}};
        // Turned round, nothing stands in front: ground below, sky above.
        QTest::addRow("turned round") << QStringList{QStringLiteral("--yaw"), QStringLiteral("180")}
                                      << QList<Probe>{{0.5, 0.5, Colour::Ground},
                                                      {0.5, 0.03, Colour::Sky},
                                                      {0.5, 0.95, Colour::Ground}};
        // Straight down from high up: the cube's top in the middle, ground
        // all round and no sky even at the top edge.
        QTest::addRow("from above")
            << QStringList{QStringLiteral("--position"), QStringLiteral("0,30,0"),
                           QStringLiteral("--pitch"), QStringLiteral("-89")}
            << QList<Probe>{{0.5, 0.5, Colour::Red},
                            {0.5, 0.03, Colour::Ground},
                            {0.03, 0.5, Colour::Ground},
                            {0.5, 0.97, Colour::Ground}};
    }

    void screenshotShowsTheView() {
        QFETCH(QStringList, arguments);
        QFETCH(QList<Probe>, probes);
        const QImage image =
            shoot(QStringLiteral("%1.png").arg(QTest::currentDataTag()), arguments);
        QVERIFY2(!image.isNull(), "no screenshot written");
        QCOMPARE(image.size(), QSize(640, 480));
        for (const Probe& probe : probes) {
            const QRgb p = pixelAt(image, probe.x, probe.y);
            const Colour seen = classify(p);
            QVERIFY2(seen == probe.expected,
                     qPrintable(QStringLiteral("at (%1, %2) expected %3, saw %4 (rgb %5 %6 %7)")
                                    .arg(probe.x)
                                    .arg(probe.y)
                                    .arg(QLatin1String(name(probe.expected)))
                                    .arg(QLatin1String(name(seen)))
                                    .arg(qRed(p))
                                    .arg(qGreen(p))
                                    .arg(qBlue(p))));
        }
    }

    // Moving the camera changes the picture where the moved-to object is and
    // nowhere else: the cube grows with the inverse square of the distance
    // (9 to 3 units here), the empty sky in the top corner stays the same.
    void movingChangesWhereItShould() {
        const QImage before = shoot(QStringLiteral("before.png"), {});
        const QImage after = shoot(QStringLiteral("after.png"),
                                   {QStringLiteral("--position"), QStringLiteral("0,2,4")});
        QVERIFY(!before.isNull() && !after.isNull());
        const int redBefore = countRed(before);
        const int redAfter = countRed(after);
        QVERIFY2(redBefore > 1000, qPrintable(QString::number(redBefore)));
        QVERIFY2(redAfter > 6 * redBefore,
                 qPrintable(QStringLiteral("%1 -> %2").arg(redBefore).arg(redAfter)));
        const QRect corner(0, 0, 100, 30);
        for (int y = corner.top(); y <= corner.bottom(); ++y)
            for (int x = corner.left(); x <= corner.right(); ++x)
                QCOMPARE(after.pixel(x, y), before.pixel(x, y));
    }

    void sizeSetsTheFramebuffer() {
        const QImage image = shoot(QStringLiteral("size.png"),
                                   {QStringLiteral("--size"), QStringLiteral("333x222")});
        QCOMPARE(image.size(), QSize(333, 222));
        QCOMPARE(classify(pixelAt(image, 0.5, 0.5)), Colour::Red);
    }

    // At twice the density the listener gets widget pixels from the render
    // area but must fill a framebuffer twice as wide and high: a viewport left
    // at widget pixels would draw into the bottom-left quarter only.
    void highDensityFillsTheFramebuffer() {
        QProcessEnvironment env;
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        // On Wayland the toolkit draws the window's frame itself, and at this
        // density its margins round the window up by a pixel.
        env.insert(QStringLiteral("QT_WAYLAND_DISABLE_WINDOWDECORATION"), QStringLiteral("1"));
        const QImage image = shoot(QStringLiteral("dense.png"),
                                   {QStringLiteral("--size"), QStringLiteral("320x240")}, env);
        QCOMPARE(image.size(), QSize(640, 480));
        QCOMPARE(classify(pixelAt(image, 0.5, 0.5)), Colour::Red);
        QCOMPARE(classify(pixelAt(image, 0.5, 0.03)), Colour::Sky);
        QCOMPARE(classify(pixelAt(image, 0.97, 0.03)), Colour::Sky);
        QCOMPARE(classify(pixelAt(image, 0.97, 0.97)), Colour::Ground);
        QCOMPARE(classify(pixelAt(image, 0.66, 0.48)), Colour::Ground);
    }

    void oldDriverExitsWithMessage() {
        QProcessEnvironment env;
        env.insert(QStringLiteral("MESA_GL_VERSION_OVERRIDE"), QStringLiteral("3.3"));
        QByteArray errors;
        const QString path = dir.filePath(QStringLiteral("never.png"));
        const int code = DemoProcess::run(
            {QStringLiteral("--frames"), QStringLiteral("5"), QStringLiteral("--screenshot"), path},
            &errors, env);
        QCOMPARE(code, 1);
        QVERIFY2(errors.contains("OpenGL 3.3 supported, but OpenGL 4.x support required"),
                 errors.constData());
        QVERIFY(!QFile::exists(path));
    }

    void badCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("mentions");
        const auto row = [](const char* tag, QStringList args, const char* mentions) {
            QTest::addRow("%s", tag) << args << QString::fromLatin1(mentions);
        };
        row("unknown option", {QStringLiteral("--bogus")}, "bogus");
        row("stray argument", {QStringLiteral("scene.obj")}, "scene.obj");
        row("missing value", {QStringLiteral("--frames")}, "frames");
        row("frames not a number", {QStringLiteral("--frames"), QStringLiteral("ten")}, "--frames");
        row("frames fractional", {QStringLiteral("--frames"), QStringLiteral("2.5")}, "--frames");
        row("frames negative", {QStringLiteral("--frames"), QStringLiteral("-1")}, "--frames");
        row("interval negative", {QStringLiteral("--interval"), QStringLiteral("-0.1")},
            "--interval");
        row("interval nan", {QStringLiteral("--interval"), QStringLiteral("nan")}, "--interval");
        row("interval huge", {QStringLiteral("--interval"), QStringLiteral("1e10")}, "--interval");
        row("size no x", {QStringLiteral("--size"), QStringLiteral("640")}, "--size");
        row("size too small", {QStringLiteral("--size"), QStringLiteral("20x20")}, "--size");
        row("size junk", {QStringLiteral("--size"), QStringLiteral("640x480px")}, "--size");
        row("trace zero", {QStringLiteral("--trace"), QStringLiteral("0")}, "--trace");
        row("screenshot no format",
            {QStringLiteral("--screenshot"), QStringLiteral("shot.nothing")}, "--screenshot");
        row("position two numbers", {QStringLiteral("--position"), QStringLiteral("1,2")},
            "--position");
        row("pitch straight up", {QStringLiteral("--pitch"), QStringLiteral("90")}, "--pitch");
        row("unknown surface", {QStringLiteral("--surface"), QStringLiteral("window")},
            "--surface");
    }

    void badCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, mentions);
        QByteArray errors;
        QCOMPARE(DemoProcess::run(arguments, &errors), 2);
        QVERIFY2(errors.contains(mentions.toLatin1()), errors.constData());
    }

    void helpExitsZero() {
        DemoProcess demo;
        QVERIFY(demo.start({QStringLiteral("--help")}));
        QVERIFY(demo.finish());
        QCOMPARE(demo.exitCode(), 0);
        QVERIFY2(demo.output().contains("--screenshot"), demo.output().constData());
    }
};

QTEST_GUILESS_MAIN(TestDemoRun)
#include "tst_demo_run.moc"
