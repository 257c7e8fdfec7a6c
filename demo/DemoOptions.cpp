/*
 * Turns the argument list into checked settings, or into a message and an exit code. The options
 * are declared first, then the parser splits the arguments, then each value is converted and
 * range-checked in a fixed order, and the first bad one ends the work. Values checked before a
 * failure stay stored, so the settings are complete only when the outcome is Run. Options that
 * were not given keep the defaults from the struct.
 */
#include "DemoOptions.h"

#include <QCommandLineParser>
#include <QImageWriter>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace {

// Whole numbers only: "3.5", "1e3" and "12abc" are all refused.
bool parseCount(const QString& text, long minimum, long& out) {
    bool ok = false;
    const long value = text.toLong(&ok);
    // Returning before the assignment leaves out as it was, so a refused value never replaces a
    // default.
    if (!ok || value < minimum)
        return false;
    out = value;
    return true;
}

// Both bounds are inclusive, and out changes only on success.
bool parseNumber(const QString& text, double minimum, double maximum, double& out) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < minimum || value > maximum)
        return false;
    out = value;
    return true;
}

} // namespace

DemoOptions::Outcome DemoOptions::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Flies a camera through a small lit scene drawn by an engine-style "
                       "listener.\nW/A/S/D or arrows move, Q/E sink and rise, Shift speeds up, "
                       "right button held looks around, the wheel zooms, Escape quits."));
    const QCommandLineOption help = parser.addHelpOption();
    // This option has a default value, so value() yields "0" when it is absent and the check below
    // can run without isSet. The other options have none and would yield an empty string, which is
    // why each of them is guarded.
    const QCommandLineOption framesOption(
        QStringLiteral("frames"), QStringLiteral("Stop after N frames (0: run until Escape)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"), QStringLiteral("Write the last frame to FILE (.png)."),
        QStringLiteral("FILE"));
    const QCommandLineOption intervalOption(
        QStringLiteral("interval"),
        QStringLiteral("Repaint every SECONDS (0: as fast as possible; default 1/60)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption sizeOption(
        QStringLiteral("size"), QStringLiteral("Size of the render area (default 960x600)."),
        QStringLiteral("WxH"));
    const QCommandLineOption traceOption(
        QStringLiteral("trace"),
        QStringLiteral("Print the camera and the input seen every N frames, one line each."),
        QStringLiteral("N"));
    const QCommandLineOption positionOption(QStringLiteral("position"),
                                            QStringLiteral("Start the camera at X,Y,Z."),
                                            QStringLiteral("X,Y,Z"));
    const QCommandLineOption yawOption(
        QStringLiteral("yaw"), QStringLiteral("Start heading in degrees (0 looks down -z)."),
        QStringLiteral("DEGREES"));
    const QCommandLineOption pitchOption(QStringLiteral("pitch"),
                                         QStringLiteral("Start pitch in degrees (default -8)."),
                                         QStringLiteral("DEGREES"));
    const QCommandLineOption surfaceOption(
        QStringLiteral("surface"),
        QStringLiteral("Render into a 'widget' surface (default) or a 'native' window."),
        QStringLiteral("KIND"));
    parser.addOptions({framesOption, screenshotOption, intervalOption, sizeOption, traceOption,
                       positionOption, yawOption, pitchOption, surfaceOption});

    // Records the message and code and hands back Exit, so a failing check is a single return
    // statement.
    const auto fail = [this](const QString& text) {
        message = text;
        exitCode = 2;
        return Outcome::Exit;
    };
    // parse() reports an error through its result, whereas process() would print it and end the
    // program itself, leaving the caller no say.
    if (!parser.parse(arguments))
        return fail(parser.errorText() + QStringLiteral("\nTry --help."));
    // --help-all would list the toolkit's options too; the demo's own help
    // is what a user of it needs.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // Help comes before the value checks, so "--help --frames abc" still shows the help with
        // code 0. An unknown option next to --help has already failed above.
        message = parser.helpText();
        exitCode = 0;
        return Outcome::Exit;
    }
    // The demo takes options only, so a stray word is reported instead of being ignored.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument: ") + parser.positionalArguments().first());

    if (!parseCount(parser.value(framesOption), 0, frames))
        return fail(QStringLiteral("--frames takes a whole number >= 0, not '%1'")
                        .arg(parser.value(framesOption)));
    if (parser.isSet(screenshotOption)) {
        screenshot = parser.value(screenshotOption);
        // Only the part after the last dot counts, in lower case to match the names Qt lists:
        // "shot.PNG" gives "png". A name without a dot gives an empty suffix and is refused.
        // Checking now avoids a whole run that ends in an image nobody can write.
        const QByteArray suffix = QFileInfo(screenshot).suffix().toLower().toLatin1();
        if (screenshot.isEmpty() || !QImageWriter::supportedImageFormats().contains(suffix))
            return fail(QStringLiteral("--screenshot takes a file name ending in .png, not '%1'")
                            .arg(screenshot));
    }
    // renderPeriodically refuses intervals beyond an int of milliseconds; an
    // hour is more than anyone wants.
    if (parser.isSet(intervalOption) &&
        !parseNumber(parser.value(intervalOption), 0.0, 3600.0, interval))
        return fail(QStringLiteral("--interval takes seconds between 0 and 3600, not '%1'")
                        .arg(parser.value(intervalOption)));
    if (parser.isSet(sizeOption)) {
        // Static, so the pattern is compiled once. Five digits at most keep toInt far from
        // overflow, and the anchors refuse signs and trailing text such as "960x600px".
        static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
        const QRegularExpressionMatch match = pattern.match(parser.value(sizeOption));
        // Text that does not match becomes 0, which the minimum below refuses, so bad form and bad
        // range share one message.
        const int w = match.hasMatch() ? match.captured(1).toInt() : 0;
        const int h = match.hasMatch() ? match.captured(2).toInt() : 0;
        // The surface will not shrink below 130x100.
        if (w < 130 || h < 100 || w > 16384 || h > 16384)
            return fail(QStringLiteral("--size takes WxH from 130x100 to 16384x16384, not '%1'")
                            .arg(parser.value(sizeOption)));
        size = QSize(w, h);
    }
    if (parser.isSet(surfaceOption)) {
        const QString kind = parser.value(surfaceOption);
        // The comparison is case-sensitive. "widget" needs no assignment because it is already the
        // default.
        if (kind == QLatin1String("native"))
            surface = ov::OVWidget::SurfaceKind::NativeWindow;
        else if (kind != QLatin1String("widget"))
            return fail(QStringLiteral("--surface takes 'widget' or 'native', not '%1'").arg(kind));
    }
    // The minimum is 1 because 0 is the stored default that means no tracing.
    if (parser.isSet(traceOption) && !parseCount(parser.value(traceOption), 1, trace))
        return fail(QStringLiteral("--trace takes a whole number >= 1, not '%1'")
                        .arg(parser.value(traceOption)));
    if (parser.isSet(positionOption)) {
        // split keeps empty parts: "1,,3" yields three, and the empty middle one then fails as a
        // number. "1,2" yields two and fails on the count before the loop reads any part.
        const QStringList parts = parser.value(positionOption).split(QLatin1Char(','));
        double xyz[3] = {};
        bool ok = parts.size() == 3;
        for (int i = 0; ok && i < 3; ++i)
            ok = parseNumber(parts[i], -1000.0, 1000.0, xyz[i]);
        if (!ok)
            return fail(QStringLiteral("--position takes X,Y,Z within +-1000, not '%1'")
                            .arg(parser.value(positionOption)));
        // Assigned only once all three numbers have passed, so the camera never gets a half-read
        // position.
        camera.position = QVector3D(static_cast<float>(xyz[0]), static_cast<float>(xyz[1]),
                                    static_cast<float>(xyz[2]));
    }
    // Shared by yaw and pitch; each reads it only after parseNumber has written it.
    double angle = 0.0;
    if (parser.isSet(yawOption)) {
        if (!parseNumber(parser.value(yawOption), -360.0, 360.0, angle))
            return fail(QStringLiteral("--yaw takes degrees between -360 and 360, not '%1'")
                            .arg(parser.value(yawOption)));
        camera.yaw = static_cast<float>(angle);
    }
    if (parser.isSet(pitchOption)) {
        // These are the limits Camera::turn clamps to, so a start pitch accepted here does not
        // jump at the first turn.
        if (!parseNumber(parser.value(pitchOption), Camera::minPitch, Camera::maxPitch, angle))
            return fail(QStringLiteral("--pitch takes degrees between -89 and 89, not '%1'")
                            .arg(parser.value(pitchOption)));
        camera.pitch = static_cast<float>(angle);
    }
    return Outcome::Run;
}
