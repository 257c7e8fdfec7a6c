/*
 * Runs each surface in a process of its own and computes the statistics of the tables. Child
 * starts this same executable again, writes run commands to its input and collects tab-separated
 * results up to a line "end"; runChild() is the other side, which turns the arguments into
 * RunOptions and serves the surface. The order of the arguments in Child's constructor and in
 * runChild() has to stay the same.
 */
#include "Child.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ovbench {

double quantile(std::vector<double> v, double q) {
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, v.size() - 1);
    return v[below] + (at - double(below)) * (v[above] - v[below]);
}

QString spread(const std::vector<double>& v, int precision) {
    return QStringLiteral("%1 (%2–%3)")
        .arg(quantile(v, 0.5), 0, 'f', precision)
        .arg(quantile(v, 0.25), 0, 'f', precision)
        .arg(quantile(v, 0.75), 0, 'f', precision);
}

double median(std::vector<double> v) {
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    // An even count averages the two middle values: {1, 2, 3, 4} gives 2.5.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

QString workloadName(const char* workload) {
    return QLatin1String(workload) == QLatin1String("clear")
               ? QStringLiteral("clear only")
               : QStringLiteral("%1 lit triangles").arg(Scene::triangleCount());
}

int runChild(const QStringList& args, const std::function<const Surface*(const QString&)>& find) {
    if (args.size() < 7) {
        std::fprintf(stderr, "child: bad arguments\n");
        return 2;
    }
    const Surface* surface = find(args[0]);
    if (!surface) {
        std::fprintf(stderr, "child: unknown surface %s\n", qPrintable(args[0]));
        return 2;
    }
    RunOptions options;
    options.workload =
        args[1] == QLatin1String("triangles") ? Workload::Triangles : Workload::Clear;
    options.intervalSeconds = args[2].toFloat();
    // "exact": the widget's exact pacing; the peer's timer type otherwise.
    options.timerType = args[3] == QLatin1String("coarse") ? Qt::CoarseTimer : Qt::PreciseTimer;
    options.exact = args[3] == QLatin1String("exact");
    options.mode = args[3];
    options.warmupSeconds = args[4].toDouble();
    options.x = args[5].toInt();
    options.y = args[6].toInt();
    if (args.size() > 7)
        options.count = args[7].toInt();
    surface->serve(options);
    return 0;
}

Child::Child(const QString& surface, const QString& workload, float interval, const QString& timer,
             double warmup, int slot, int count) {
    // Nine significant digits carry a float through text unchanged. Slots fill a 2 x 2
    // arrangement: slot 3 gives 800 and 600, slot 4 is back at 0 and 0.
    const QStringList args{QStringLiteral("child"),
                           surface,
                           workload,
                           QString::number(double(interval), 'g', 9),
                           timer,
                           QString::number(warmup),
                           QString::number(slot % 2 * 800),
                           QString::number(slot / 2 % 2 * 600),
                           QString::number(count)};
    description = args.join(QLatin1Char(' '));
    // Errors go to the parent's stderr, so that measure() reads only results.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), args);
    if (!process.waitForStarted())
        fail();
}

Child::~Child() {
    // nextCommand() takes any line but a run command as the end, and closing the channel gives end
    // of input as well; a child still running after 20 s is killed.
    process.write("quit\n");
    process.closeWriteChannel();
    if (!process.waitForFinished(20000))
        process.kill();
    process.waitForFinished(5000);
}

Values Child::measure(double seconds, std::vector<double>* intervals) {
    process.write(QStringLiteral("run %1\n").arg(seconds).toLatin1());
    Values values;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        while (!process.canReadLine()) {
            // The limit covers the whole measurement: for 5 s it is 70 s in total. Waiting in
            // steps of one second lets a child that has died be noticed early.
            if (process.state() != QProcess::Running || clock.elapsed() > 60000 + seconds * 2000)
                fail();
            process.waitForReadyRead(1000);
        }
        const QByteArray line = process.readLine().trimmed();
        if (line == "end")
            break;
        const int tab = line.indexOf('\t');
        if (line.startsWith("intervals\t")) {
            if (intervals)
                for (const QByteArray& x : line.mid(tab + 1).split(' '))
                    if (!x.isEmpty())
                        intervals->push_back(x.toDouble());
            continue;
        }
        values.insert(QString::fromLatin1(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
    }
    return values;
}

void Child::fail() {
    std::fprintf(stderr, "child failed: %s\n", qPrintable(description));
    std::exit(1);
}

void settle(const std::vector<std::unique_ptr<Child>>& children) {
    for (const auto& child : children)
        child->measure(0.3);
}

} // namespace ovbench
