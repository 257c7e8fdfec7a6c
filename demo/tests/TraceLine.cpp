/*
 * Parses a line of space-separated name=value fields, headed by the word trace, into the struct.
 * Values are stored as they are met, so a failed parse can leave some members changed and the
 * result counts only when parse() returns true.
 */
#include "TraceLine.h"

#include <QList>

bool TraceLine::parse(const QByteArray& line) {
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.isEmpty() || fields.first() != "trace")
        return false;
    int seen = 0;
    bool ok = true;
    // One bad number clears ok for good while parsing goes on; the final return reports it.
    const auto number = [&ok](const QByteArray& text) {
        bool good = false;
        const double value = text.toDouble(&good);
        ok = ok && good;
        return value;
    };
    for (const QByteArray& field : fields.mid(1)) {
        const int eq = field.indexOf('=');
        // Catches a missing '=' (-1) and an empty name (0). Two spaces in a row make an empty
        // field, which fails here too.
        if (eq <= 0)
            return false;
        const QByteArray name = field.left(eq);
        const QByteArray value = field.mid(eq + 1);
        if (name == "frame") {
            frame = static_cast<long>(number(value));
        } else if (name == "t") {
            time = number(value);
        } else if (name == "pos") {
            const QList<QByteArray> xyz = value.split(',');
            if (xyz.size() != 3)
                return false;
            position =
                QVector3D(static_cast<float>(number(xyz[0])), static_cast<float>(number(xyz[1])),
                          static_cast<float>(number(xyz[2])));
        } else if (name == "yaw") {
            yaw = number(value);
        } else if (name == "pitch") {
            pitch = number(value);
        } else if (name == "fov") {
            fov = number(value);
        } else if (name == "keys") {
            // A lone dash means no keys are down; A+B gives two entries.
            keys =
                value == "-" ? QStringList() : QString::fromLatin1(value).split(QLatin1Char('+'));
        } else if (name == "right") {
            right = value == "1";
        } else if (name == "delta") {
            const QList<QByteArray> xy = value.split(',');
            if (xy.size() != 2)
                return false;
            deltaX = number(xy[0]);
            deltaY = number(xy[1]);
        } else {
            // Unknown names are skipped uncounted, so extra fields in the trace do no harm.
            continue;
        }
        ++seen;
    }
    // Nine names are handled above, with pos and delta counting once each.
    return ok && seen == 9;
}
