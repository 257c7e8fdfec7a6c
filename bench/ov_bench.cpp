// Frame-loop and pacing benchmarks of OVWidget against a bare QOpenGLWidget
// peer and a bare GLFW loop.
//
//   ov_bench suite --out DIR       runs every measurement, interleaved, each in
//                                  a child process of its own, and writes the
//                                  tables and the plot data into DIR
//   ov_bench child ...             one measurement (used by the suite)
//
// Every figure of the suite is a median over rounds; ratios are taken within a
// round, whose runs follow each other, and their median is reported.

#include "Child.h"
#include "Surfaces.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>

namespace {

using namespace ovbench;

// --- suite ------------------------------------------------------------------

class Suite {
public:
    // The constructor takes the sizes that have no default here. framesOnly, gridOnly, gridRounds
    // and gridSeconds are public fields that have to be set before run(), which reads them. outDir
    // must already exist, because write() opens files in it and creates no directory.
    Suite(QString outDir, int frameRounds, double frameSeconds, int pacingRounds,
          double longSeconds)
        : outDir(std::move(outDir)), frameRounds(frameRounds), frameSeconds(frameSeconds),
          pacingRounds(pacingRounds), longSeconds(longSeconds) {}

    // The measurements append their tables to text in call order, so the order here is the order
    // of sections in results.md. With framesOnly just the frame loop runs, with gridOnly just the
    // two grid measurements, and with neither flag everything does.
    void run() {
        QElapsedTimer clock;
        clock.start();
        if (!gridOnly)
            frameLoop();
        if (!framesOnly) {
            widgetsPerWindow();
            exactGrid();
        }
        if (!framesOnly && !gridOnly) {
            pacingTable();
            exactTable();
            pacingLong();
            memory();
        }
        // The head is built last although it stands first in the file: version, renderer and
        // refresh rate are known only once note() has seen the reports of the children, and the
        // clock has to cover all runs.
        QString head;
        // The whole-second figure comes from integer division, so 125900 ms is reported as 125 s.
        QTextStream(&head) << "Qt " << qtVersion << ", " << renderer << ", screen refresh "
                           << refresh << " Hz (suite took " << clock.elapsed() / 1000 << " s)\n\n";
        write(QStringLiteral("results.md"), head + text);
        std::fputs(qPrintable(head + text), stdout);
    }

private:
    // Keeps what every child reports about its environment.
    Values note(Values values) {
        // The current value serves as the default, so a report without this key leaves what an
        // earlier child told.
        qtVersion = values.value(QStringLiteral("qt"), qtVersion);
        renderer = values.value(QStringLiteral("renderer"), renderer);
        // A missing, unreadable or zero rate converts to 0 and is ignored, which keeps an earlier
        // rate or the initial question mark. The text is stored as reported, not the converted
        // number.
        if (values.value(QStringLiteral("refresh")).toDouble() > 0)
            refresh = values.value(QStringLiteral("refresh"));
        return values;
    }

    // Progress goes to stderr because the finished tables go to stdout, which can then be
    // redirected without these lines mixed in.
    void progress(const QString& what) {
        std::fprintf(stderr, "  %s\n", qPrintable(what));
        std::fflush(stderr);
    }

    void frameLoop() {
        const auto& all = surfaces();
        // Both pointers must point into the vector that all refers to: below they are compared
        // with element addresses and turned into indices by subtracting all.data(). A pointer to a
        // copy would match no column and give a meaningless index.
        const Surface* peer = findSurface(QStringLiteral("peer"));
        const Surface* glfw = findSurface(QStringLiteral("glfw"));
        QString cpuRows;
        QTextStream out(&text);
        out << "### Frame loop, 0 ms interval, 800x600 (fps, median of " << frameRounds
            << " interleaved rounds of " << frameSeconds
            << " s; ratios as median (interquartile range) of the rounds' ratios)\n\n| workload |";
        for (const Surface& s : all)
            out << ' ' << s.label << " |";
        for (const Surface& s : all)
            if (&s != peer)
                out << ' ' << s.label << " / peer |";
        for (const Surface& s : all)
            if (&s != glfw && &s != peer)
                out << ' ' << s.label << " / GLFW |";
        out << "\n|---|";
        // With n surfaces there are n fps columns, n - 1 ratios to the peer and n - 2 ratios to
        // GLFW, together 3n - 3. Four surfaces give 4 + 3 + 2 = 9 columns after the workload
        // column. The rule must change together with the three header loops above.
        for (std::size_t i = 0; i < 3 * all.size() - 3; ++i)
            out << "---:|";
        out << '\n';

        for (const char* workload : {"clear", "triangles"}) {
            // Child i belongs to all[i], and the result vectors below use the same index. The set
            // lives for one workload; the next pass of the loop builds a new one, as the workload
            // is fixed when a Child is constructed.
            std::vector<std::unique_ptr<Child>> children;
            for (std::size_t i = 0; i < all.size(); ++i)
                children.push_back(std::make_unique<Child>(
                    all[i].key, workload, 0.0f, QStringLiteral("precise"), 0.15, int(i)));
            // All children are settled before the first measurement, so the first round meets the
            // same set of running processes as the later ones.
            settle(children);
            std::vector<std::vector<double>> fps(all.size());
            std::vector<std::vector<double>> toPeer(all.size()), toGlfw(all.size());
            std::vector<std::vector<double>> cpu(all.size()), cpuToPeer(all.size());
            progress(QStringLiteral("frame loop, %1, %2 rounds").arg(workload).arg(frameRounds));
            for (int round = 0; round < frameRounds; ++round) {
                // The rates of a round are collected first and divided afterwards, because the
                // peer or GLFW may be measured after the surface that is compared with it.
                std::vector<double> got(all.size());
                for (std::size_t k = 0; k < all.size(); ++k) {
                    // Results are stored under i, the surface, and not under k, the place in the
                    // round. inTurn has to yield every index once per round: a skipped surface
                    // would keep a rate of 0, and a skipped peer would make the ratios divide by
                    // 0.
                    const std::size_t i = inTurn(round, k, all.size());
                    const Values v = note(children[i]->measure(frameSeconds));
                    got[i] = num(v, "fps");
                    // Converted from seconds to milliseconds on storing, so 0.0025 becomes 2.5.
                    // The pacing tables store the same figure in seconds and convert it when they
                    // print.
                    cpu[i].push_back(1000.0 * num(v, "cpuPerFrame"));
                }
                for (std::size_t i = 0; i < all.size(); ++i) {
                    fps[i].push_back(got[i]);
                    // Dividing within the round cancels slow drift of the machine. 900 against
                    // 1000 fps gives 0.9, and if both fall by half in a later round, 450 against
                    // 500 still gives 0.9, while the plain rates would scatter widely.
                    toPeer[i].push_back(got[i] / got[std::size_t(peer - all.data())]);
                    toGlfw[i].push_back(got[i] / got[std::size_t(glfw - all.data())]);
                    // The peer's CPU time per frame over this surface's: below 1 when
                    // this surface does more work for a frame.
                    cpuToPeer[i].push_back(cpu[std::size_t(peer - all.data())].back() /
                                           cpu[i].back());
                }
            }
            // The cells must follow the order of the header: all rates, then the ratios to the
            // peer, then those to GLFW, with the same surfaces left out.
            out << "| " << workloadName(workload) << " |";
            for (std::size_t i = 0; i < all.size(); ++i)
                out << ' ' << QString::number(median(fps[i]), 'f', 0) << " |";
            for (std::size_t i = 0; i < all.size(); ++i)
                if (&all[i] != peer)
                    out << ' ' << spread(toPeer[i]) << " |";
            for (std::size_t i = 0; i < all.size(); ++i)
                if (&all[i] != glfw && &all[i] != peer)
                    out << ' ' << spread(toGlfw[i]) << " |";
            out << '\n';
            // The CPU rows are gathered in a string of their own, because the fps table is still
            // being written to text while the workloads run. They are added below their own header
            // after the loop.
            QTextStream(&cpuRows) << "| " << workloadName(workload) << " |";
            for (std::size_t i = 0; i < all.size(); ++i)
                QTextStream(&cpuRows) << ' ' << QString::number(median(cpu[i]), 'f', 2) << " |";
            for (std::size_t i = 0; i < all.size(); ++i)
                if (&all[i] != peer)
                    QTextStream(&cpuRows) << ' ' << spread(cpuToPeer[i]) << " |";
            cpuRows += QLatin1Char('\n');
        }
        out << "\nCPU time per frame of the whole process (ms, GL driver threads included) and "
               "the peer's over each surface's, same rounds; ratios as median (interquartile "
               "range):\n\n| workload |";
        for (const Surface& s : all)
            out << ' ' << s.label << " |";
        for (const Surface& s : all)
            if (&s != peer)
                out << " peer / " << s.label << " |";
        out << "\n|---|";
        // The n CPU times and the n - 1 ratios make 2n - 1 columns, so 7 for four surfaces. GLFW
        // is a normal column here and just the peer has no ratio.
        for (std::size_t i = 0; i < 2 * all.size() - 1; ++i)
            out << "---:|";
        // cpuRows already ends in a newline, so the second one here leaves the blank line that
        // ends the Markdown table before the next heading.
        out << '\n' << cpuRows << '\n';
    }

    // Many surfaces in one window: each kind and the two peers, interleaved.
    void widgetsPerWindow() {
        const auto& kinds = gridSurfaces();
        const std::size_t n = kinds.size();
        const int counts[] = {1, 4, 16, 50, 200};
        const std::pair<const char*, float> intervals[] = {{"0 ms", 0.0f},
                                                           {"1/60 s", 1.0f / 60.0f}};
        QTextStream out(&text);
        out << "### Widgets per window (clear only, one window of 800x600, a 10 ms heartbeat "
               "timer beside; median of "
            << gridRounds << " interleaved rounds of " << gridSeconds
            << " s)\n\nAggregate: frames of all surfaces per second. Fewest and most: frames of "
               "one surface in the span, against the mean of all. Gap: the heartbeat's longest "
               "interval.\n\n| widgets | interval | surfaces | aggregate fps | fewest | most | "
               "fewest / mean | most / mean | heartbeat gap ms |\n"
               "|---:|---|---|---:|---:|---:|---:|---:|---:|\n";
        QString data;
        // The plot file has one row per widget count, and in it an fps and a gap column for each
        // pair of interval and kind. Three kinds would give 1 + 2 * 3 * 2 = 13 columns. The names
        // are quoted because they contain spaces, and they are written in the same nesting,
        // interval outside and kind inside, as the values further down.
        QTextStream d(&data);
        d << "widgets";
        for (const auto& [name, seconds] : intervals)
            for (const Surface& s : kinds)
                d << " \"" << s.label << ", " << name << " fps\" \"" << s.label << ", " << name
                  << " gap\"";
        d << '\n';
        for (const int count : counts) {
            d << count;
            for (const auto& [name, seconds] : intervals) {
                // A new set of children is needed for each count and interval, as both are fixed
                // at construction. It goes out of scope before the next set is made, so surfaces
                // of different counts are not kept side by side.
                std::vector<std::unique_ptr<Child>> children;
                for (std::size_t i = 0; i < n; ++i)
                    children.push_back(
                        std::make_unique<Child>(kinds[i].key, QStringLiteral("clear"), seconds,
                                                QStringLiteral("precise"), 0.5, int(i), count));
                settle(children);
                std::vector<std::vector<double>> fps(n), fewest(n), most(n), low(n), high(n),
                    gap(n);
                progress(QStringLiteral("widgets per window: %1 at %2, %3 rounds")
                             .arg(count)
                             .arg(QLatin1String(name))
                             .arg(gridRounds));
                // The kinds take turns inside a round instead of running all their rounds in one
                // block, so a disturbance that lasts for some seconds is spread over them.
                for (int round = 0; round < gridRounds; ++round)
                    for (std::size_t k = 0; k < n; ++k) {
                        const std::size_t i = inTurn(round, k, n);
                        const Values v = note(children[i]->measure(gridSeconds));
                        // The lower bound keeps the divisions below defined when no surface
                        // painted a frame. Then fewest and most are 0 as well and both shares come
                        // out as 0 instead of NaN.
                        const double mean = std::max(1e-9, num(v, "meanFrames"));
                        fps[i].push_back(num(v, "fps"));
                        fewest[i].push_back(num(v, "fewest"));
                        most[i].push_back(num(v, "most"));
                        // The share is taken per round and its median is reported, so it can
                        // differ slightly from the quotient of the printed medians. With 110
                        // frames for the slowest surface and a mean of 120 it is 0.92; values near
                        // 1 on both sides mean that the surfaces were served evenly.
                        low[i].push_back(num(v, "fewest") / mean);
                        high[i].push_back(num(v, "most") / mean);
                        gap[i].push_back(num(v, "gap"));
                    }
                for (std::size_t i = 0; i < n; ++i) {
                    out << "| " << count << " | " << name << " | " << kinds[i].label << " | "
                        << QString::number(median(fps[i]), 'f', 0) << " | "
                        << QString::number(median(fewest[i]), 'f', 0) << " | "
                        << QString::number(median(most[i]), 'f', 0) << " | "
                        << QString::number(median(low[i]), 'f', 2) << " | "
                        << QString::number(median(high[i]), 'f', 2) << " | "
                        << QString::number(median(gap[i]), 'f', 1) << " |\n";
                    // The plot gets the medians without the rounding of the table. This must stay
                    // inside the loop over the intervals, since both intervals share one row of
                    // the file.
                    d << ' ' << median(fps[i]) << ' ' << median(gap[i]);
                }
            }
            // The row is closed here, after both intervals, and not after each one.
            d << '\n';
        }
        out << '\n';
        write(QStringLiteral("grid.dat"), data);
    }

    // 16 widgets of one window paced exactly at 1/60 s: each one's mean
    // interval, from its first frame to its last.
    void exactGrid() {
        const int count = 16;
        std::vector<const Surface*> kinds;
        // The pointers are used after this loop, so gridSurfaces() has to return a reference to a
        // lasting list. The keys are C strings and are wrapped for the comparison, because == on
        // the bare pointers would compare addresses.
        for (const Surface& s : gridSurfaces())
            if (QLatin1String(s.key) == QLatin1String("grid-widget") ||
                QLatin1String(s.key) == QLatin1String("grid-native"))
                kinds.push_back(&s);
        std::vector<std::unique_ptr<Child>> children;
        for (std::size_t i = 0; i < kinds.size(); ++i)
            children.push_back(std::make_unique<Child>(kinds[i]->key, QStringLiteral("clear"),
                                                       1.0f / 60.0f, QStringLiteral("exact"), 0.5,
                                                       int(i), count));
        settle(children);
        const std::size_t n = kinds.size();
        std::vector<std::vector<double>> shortest(n), longest(n), gap(n);
        progress(QStringLiteral("16 widgets at exact 1/60 s, %1 rounds").arg(gridRounds));
        for (int round = 0; round < gridRounds; ++round)
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t i = inTurn(round, k, n);
                // At least 3 s are measured even if gridSeconds is shorter, which gives about 180
                // intervals per widget at 1/60 s. One late frame at either end then shifts a
                // widget's mean less. A longer gridSeconds is used as it is.
                const Values v = note(children[i]->measure(std::max(gridSeconds, 3.0)));
                // These are the extremes over the 16 widgets of their mean intervals, not the
                // shortest and longest single interval. Together they bound how far any widget's
                // own rate strays from the asked one.
                shortest[i].push_back(num(v, "meanIntervalMin"));
                longest[i].push_back(num(v, "meanIntervalMax"));
                gap[i].push_back(num(v, "gap"));
            }
        const double target = 1000.0 / 60.0;
        QTextStream out(&text);
        out << "### 16 widgets in one window at exact 1/60 s (each widget's mean interval, "
               "median of "
            << gridRounds
            << " interleaved rounds)\n\n| surfaces | shortest mean ms | longest mean ms | vs "
               "16.667 ms | heartbeat gap ms |\n|---|---:|---:|---:|---:|\n";
        for (std::size_t i = 0; i < n; ++i) {
            // The medians of the two extremes are set against 16.667 ms: 16.650 and 16.700 ms
            // print as -0.10% to +0.20%. A range that lies on one side of zero means that the
            // widgets as a group run fast or slow.
            const double lo = median(shortest[i]);
            const double hi = median(longest[i]);
            out << "| " << kinds[i]->label << " | " << QString::number(lo, 'f', 3) << " | "
                << QString::number(hi, 'f', 3) << " | "
                << QString::asprintf("%+.2f%% to %+.2f%%", 100.0 * (lo - target) / target,
                                     100.0 * (hi - target) / target)
                << " | " << QString::number(median(gap[i]), 'f', 1) << " |\n";
        }
        out << '\n';
    }

    // The timed surfaces of the pacing runs: the widget with its own timer,
    // the peer with each of the toolkit's two timer types.
    struct Paced {
        // Borrowed from the Surface entry and not copied, so the list from surfaces() must outlive
        // every Paced.
        const char* surface;
        // One of the literals "coarse", "precise" and "exact". It is handed to the Child as it
        // stands, and isExact() reads it to choose the reference period.
        const char* timer;
        QString label;
    };

    // The timer-driven variants come first and the exactly paced ones after them, which is also
    // the row order of the tables. A peer and one widget would give four entries: peer coarse,
    // peer precise, widget precise, widget exact.
    std::vector<Paced> pacedSurfaces() const {
        std::vector<Paced> list;
        for (const Surface& s : surfaces()) {
            // Surfaces that use no timer have no interval to compare and are left out of the
            // pacing runs altogether.
            if (!s.usesTimer)
                continue;
            if (QLatin1String(s.key) == QLatin1String("peer")) {
                list.push_back({s.key, "coarse", QStringLiteral("%1, coarse timer").arg(s.label)});
                list.push_back(
                    {s.key, "precise", QStringLiteral("%1, precise timer").arg(s.label)});
            } else {
                list.push_back({s.key, "precise", QString::fromLatin1(s.label)});
            }
        }
        // Exact pacing is offered neither for the peer nor for the entry with the key glfw, so
        // they are left out by key even when they use a timer.
        for (const Surface& s : surfaces())
            if (s.usesTimer && QLatin1String(s.key) != QLatin1String("peer") &&
                QLatin1String(s.key) != QLatin1String("glfw"))
                list.push_back({s.key, "exact", QStringLiteral("%1, exact pacing").arg(s.label)});
        return list;
    }

    // One settled child for each paced surface, at the same interval.
    std::vector<std::unique_ptr<Child>> pacedChildren(const std::vector<Paced>& paced,
                                                      const QString& workload, float seconds,
                                                      double warmup) {
        std::vector<std::unique_ptr<Child>> children;
        // Child i runs paced[i]. The callers label their results through the same index, so
        // neither list may be reordered or filtered on its own afterwards.
        for (std::size_t i = 0; i < paced.size(); ++i)
            children.push_back(std::make_unique<Child>(paced[i].surface, workload, seconds,
                                                       paced[i].timer, warmup, int(i)));
        settle(children);
        return children;
    }

    static bool isExact(const Paced& p) { return QLatin1String(p.timer) == QLatin1String("exact"); }

    // No timer's timeout precedes an exactly paced frame.
    static QString latencyCell(const Paced& p, double ms) {
        return isExact(p) ? QStringLiteral("–") : QString::number(ms, 'f', 3);
    }

    // Exact pacing against the timer's whole milliseconds, at periods that
    // the timer rounds.
    void exactTable() {
        // The peer is dropped because it has no exact variant to set against its timer. The
        // filtered list has its own indices, and children and results below follow this list, not
        // that of pacedSurfaces().
        std::vector<Paced> paced;
        for (const Paced& p : pacedSurfaces())
            if (QLatin1String(p.surface) != QLatin1String("peer"))
                paced.push_back(p);
        QTextStream out(&text);
        out << "### Exact pacing against the timer (clear only, median of " << pacingRounds
            << " interleaved rounds of " << exactSeconds
            << " s)\n\nError: of the mean interval against the asked period. CPU: whole "
               "process per frame.\n\n| asked | surface | mean interval ms | error | p50 ms | "
               "p99 ms | max ms | sd ms | CPU ms/frame |\n"
               "|---:|---|---:|---:|---:|---:|---:|---:|---:|\n";
        // Except for none of these, the period in milliseconds is a fraction: 1/144 s is 6.944 ms,
        // so a timer of 7 ms would be off by +0.8% and one of 6 ms by -13.6%. That rounding error
        // is what this table shows.
        const std::pair<const char*, float> asked[] = {{"1/30", 1.0f / 30.0f},
                                                       {"1/60", 1.0f / 60.0f},
                                                       {"1/144", 1.0f / 144.0f},
                                                       {"0.0125", 0.0125f}};
        for (const auto& [name, seconds] : asked) {
            auto children = pacedChildren(paced, QStringLiteral("clear"), seconds, 0.2);
            const std::size_t n = paced.size();
            // Each vector holds one figure per round, so the columns are medians of per-round
            // statistics. For max this means that a single long stall in one of three rounds does
            // not show, as the median passes over it.
            std::vector<std::vector<double>> mean(n), p50(n), p99(n), max(n), sd(n), cpu(n);
            progress(QStringLiteral("exact pacing %1 s, %2 rounds").arg(name).arg(pacingRounds));
            for (int round = 0; round < pacingRounds; ++round)
                for (std::size_t k = 0; k < n; ++k) {
                    const std::size_t i = inTurn(round, k, n);
                    const Values v = note(children[i]->measure(exactSeconds));
                    mean[i].push_back(num(v, "mean"));
                    p50[i].push_back(num(v, "median"));
                    p99[i].push_back(num(v, "p99"));
                    max[i].push_back(num(v, "max"));
                    sd[i].push_back(num(v, "sd"));
                    cpu[i].push_back(num(v, "cpuPerFrame"));
                }
            // Every row is measured against the asked period, for timer and exact pacing alike,
            // unlike in the other two pacing tables. A mean of 17.000 ms at 1/60 s therefore
            // prints as +2.00%.
            const double target = 1000.0 * double(seconds);
            for (std::size_t i = 0; i < n; ++i) {
                const double m = median(mean[i]);
                out << "| " << name << " s | " << paced[i].label << " | "
                    << QString::number(m, 'f', 3) << " | "
                    << QString::asprintf("%+.2f%%", 100.0 * (m - target) / target) << " | "
                    << QString::number(median(p50[i]), 'f', 2) << " | "
                    << QString::number(median(p99[i]), 'f', 2) << " | "
                    << QString::number(median(max[i]), 'f', 2) << " | "
                    << QString::number(median(sd[i]), 'f', 3) << " | "
                    << QString::number(1000.0 * median(cpu[i]), 'f', 3) << " |\n";
            }
        }
        out << '\n';
    }

    void pacingTable() {
        const auto paced = pacedSurfaces();
        QTextStream out(&text);
        out << "### Pacing: asked against achieved mean interval (clear only, median of "
            << pacingRounds << " interleaved rounds of " << tableSeconds
            << " s)\n\nDeferred: share of frames whose update request "
               "the toolkit posted instead of painting inside the timer's timeout. Latency: "
               "from the delivery of the timeout to the start of the frame.\n\n"
               "Exact pacing is measured against the asked period.\n\n"
               "| asked | timer | surface | mean interval ms | vs timer | deferred | latency "
               "mean ms | latency p99 ms |\n|---:|---:|---|---:|---:|---:|---:|---:|\n";
        // The list mixes periods of whole milliseconds, such as 0.005 and 0.02, with 0.0125 and
        // 1/60, which a timer cannot hold exactly: 0.0125 s lies halfway between 12 and 13 ms.
        const std::pair<const char*, float> asked[] = {{"0.005", 0.005f},
                                                       {"0.0125", 0.0125f},
                                                       {"1/60", 1.0f / 60.0f},
                                                       {"0.02", 0.02f},
                                                       {"0.033", 0.033f}};
        for (const auto& [name, seconds] : asked) {
            // The interval is fixed when a Child is constructed, so each period gets its own set
            // of children, which is released at the end of this pass.
            auto children = pacedChildren(paced, QStringLiteral("clear"), seconds, 0.2);
            const std::size_t n = paced.size();
            std::vector<std::vector<double>> means(n), deferred(n), latency(n), latencyP99(n);
            progress(QStringLiteral("pacing %1 s, %2 rounds").arg(name).arg(pacingRounds));
            for (int round = 0; round < pacingRounds; ++round) {
                for (std::size_t k = 0; k < n; ++k) {
                    const std::size_t i = inTurn(round, k, n);
                    const Values v = note(children[i]->measure(tableSeconds));
                    means[i].push_back(num(v, "mean"));
                    deferred[i].push_back(num(v, "deferred"));
                    latency[i].push_back(num(v, "latency"));
                    latencyP99[i].push_back(num(v, "latencyP99"));
                }
            }
            // The whole milliseconds to which the period is converted for a timer. The
            // timer-driven rows are compared with this number, so that their deviation shows late
            // frames and not the rounding of the period.
            const int timer = intervalMilliseconds(seconds);
            for (std::size_t i = 0; i < n; ++i) {
                // One reference per row: if the timer at 1/60 s is 17 ms, a mean of 17.34 ms
                // counts as +2.0%, while an exact row is compared with 16.667 ms.
                const double m = median(means[i]);
                // Exact pacing against the asked period itself.
                const double ref = isExact(paced[i]) ? 1000.0 * double(seconds) : timer;
                out << "| " << name << " s | "
                    << (isExact(paced[i]) ? QStringLiteral("exact")
                                          : QStringLiteral("%1 ms").arg(timer))
                    << " | " << paced[i].label << " | " << QString::number(m, 'f', 2) << " | "
                    << QString::asprintf("%+.1f%%", 100.0 * (m - ref) / ref) << " | "
                    << QString::number(100.0 * median(deferred[i]), 'f', 0) << "% | "
                    << latencyCell(paced[i], median(latency[i])) << " | "
                    << latencyCell(paced[i], median(latencyP99[i])) << " |\n";
            }
        }
        out << '\n';
    }

    void pacingLong() {
        const auto paced = pacedSurfaces();
        // Reference for the timer-driven rows, a whole number of milliseconds even though it is
        // kept as a double. The exact rows take 1000/60 instead.
        const double target = intervalMilliseconds(1.0f / 60.0f);
        std::vector<std::vector<double>> mean(paced.size()), p99(paced.size()), sd(paced.size()),
            cpu(paced.size()), deferred(paced.size()), latency(paced.size());
        // Single intervals per surface, kept besides the statistics because the histogram cannot
        // be built from medians.
        std::vector<std::vector<double>> intervals(paced.size());
        // This run draws the triangles workload, where the other pacing tables just clear, and
        // uses a longer warmup of 0.5 s.
        auto children = pacedChildren(paced, QStringLiteral("triangles"), 1.0f / 60.0f, 0.5);
        progress(
            QStringLiteral("pacing 1/60 s for %1 s, %2 rounds").arg(longSeconds).arg(pacingRounds));
        for (int round = 0; round < pacingRounds; ++round)
            for (std::size_t k = 0; k < paced.size(); ++k) {
                const std::size_t i = inTurn(round, k, paced.size());
                // The same vector is passed in every round. The histogram covers all rounds only
                // as long as measure() appends to it instead of replacing its content.
                const Values v = note(children[i]->measure(longSeconds, &intervals[i]));
                mean[i].push_back(num(v, "mean"));
                p99[i].push_back(num(v, "p99"));
                sd[i].push_back(num(v, "sd"));
                cpu[i].push_back(num(v, "cpuPerFrame"));
                deferred[i].push_back(num(v, "deferred"));
                latency[i].push_back(num(v, "latency"));
            }

        QTextStream out(&text);
        out << "### Pacing: renderPeriodically(1/60.0) for " << longSeconds << " s (timer "
            << target << " ms; median of " << pacingRounds << " interleaved rounds)\n\n"
            << "Exact pacing is measured against 16.667 ms.\n\n"
            << "| surface | mean ms | mean vs " << target << " ms | p99 ms | sd ms | CPU ms/frame"
            << " | deferred | latency ms |\n|---|---:|---:|---:|---:|---:|---:|---:|\n";
        for (std::size_t i = 0; i < paced.size(); ++i) {
            const double m = median(mean[i]);
            // The column header names the timer's period, but exact rows are measured against
            // 16.667 ms, as the line above the table says.
            const double ref = isExact(paced[i]) ? 1000.0 / 60.0 : target;
            out << "| " << paced[i].label << " | " << QString::number(m, 'f', 3) << " | "
                << QString::asprintf("%+.2f%%", 100.0 * (m - ref) / ref) << " | "
                << QString::number(median(p99[i]), 'f', 2) << " | "
                << QString::number(median(sd[i]), 'f', 3) << " | "
                << QString::number(1000.0 * median(cpu[i]), 'f', 3) << " | "
                << QString::number(100.0 * median(deferred[i]), 'f', 0) << "% | "
                << latencyCell(paced[i], median(latency[i])) << " |\n";
        }
        out << '\n';

        // The distribution of all rounds, in 0.25 ms bins, for the plot.
        const double bin = 0.25;
        // 40 ms in steps of 0.25 ms make 160 bins. The range is more than twice the period of 1/60
        // s, so a frame that misses one whole period still falls inside it.
        const int bins = int(40.0 / bin);
        QString data;
        QTextStream d(&data);
        d << "interval_ms";
        for (const Paced& p : paced)
            d << " \"" << p.label << '"';
        d << '\n';
        std::vector<std::vector<double>> histogram(paced.size(), std::vector<double>(bins, 0.0));
        for (std::size_t i = 0; i < paced.size(); ++i) {
            // An interval of 16.7 ms gives 66.8 and lands in bin 66. The clamp keeps the index
            // inside the vector: whatever is 40 ms or longer is counted in the last bin, so a peak
            // there stands for all long intervals.
            for (double x : intervals[i])
                histogram[i][std::size_t(std::clamp(int(x / bin), 0, bins - 1))] += 1.0;
            // Counts become percentages of the surface's own intervals, so surfaces with different
            // frame counts can be compared: 150 of 600 intervals give 25. The lower bound of 1
            // avoids 0/0 for a surface without intervals, whose bins stay 0.
            for (double& h : histogram[i])
                h *= 100.0 / double(std::max<std::size_t>(1, intervals[i].size()));
        }
        for (int b = 0; b < bins; ++b) {
            // The x value is the middle of the bin, so bin 66, which covers 16.5 to 16.75 ms, is
            // plotted at 16.625.
            d << (b + 0.5) * bin;
            for (std::size_t i = 0; i < paced.size(); ++i)
                d << ' ' << histogram[i][std::size_t(b)];
            d << '\n';
        }
        write(QStringLiteral("intervals.dat"), data);
    }

    // Runs one of the memory programs to its end and returns its key and value lines. A process of
    // its own is needed for each case, since a resident set also contains whatever ran earlier in
    // the same process.
    Values memoryChild(const QString& program, const QStringList& args) {
        QProcess process;
        // The child's error output goes straight to the terminal, while its standard output stays
        // captured for parsing below.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The program is looked up beside this executable, so the suite can be started from any
        // working directory. applicationDirPath() needs the application object that main() creates
        // before the suite.
        process.start(QDir(QCoreApplication::applicationDirPath()).filePath(program), args);
        process.waitForFinished(60000);
        // A crash or a nonzero exit code ends the whole suite at once. run() writes results.md at
        // its very end, so the tables gathered so far are not saved in that case.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            std::fprintf(stderr, "%s failed\n", qPrintable(program));
            std::exit(1);
        }
        Values values;
        for (const QString& line : QString::fromLocal8Bit(process.readAllStandardOutput())
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // A line such as "VmRSS", tab, "52340" is split at its first tab into the key VmRSS
            // and the value 52340.
            const int tab = line.indexOf(QLatin1Char('\t'));
            values.insert(line.left(tab), line.mid(tab + 1));
        }
        return values;
    }

    void memory() {
        struct Case {
            const char* program;
            QStringList args;
            const char* label;
        };
        // The order matters: the differences below address the cases by index, 0 for the bare
        // peer, 1 for the peer with GLEW, 2 for the widget without listeners and 3 for the widget
        // with 10000.
        const Case cases[] = {
            {"ov_bench_memory_peer", {}, "QOpenGLWidget peer"},
            {"ov_bench_memory_peer_glew", {}, "QOpenGLWidget peer, GLEW loaded as the widget does"},
            {"ov_bench_memory_widget", {QStringLiteral("0")}, "OVWidget, no listeners"},
            {"ov_bench_memory_widget", {QStringLiteral("10000")}, "OVWidget, 10000 listeners"},
        };
        // A compile-time constant, because it also sizes the arrays r and a. It follows the list
        // when a case is added.
        constexpr int count = int(sizeof cases / sizeof cases[0]);
        const int rounds = 5;
        std::vector<std::vector<double>> rss(count), anon(count);
        std::vector<double> overPeer, overPeerAnon, overGlew, overGlewAnon, extra, extraAnon;
        for (int round = 0; round < rounds; ++round) {
            progress(QStringLiteral("memory, round %1").arg(round + 1));
            double r[count], a[count];
            for (int i = 0; i < count; ++i) {
                const Values v = memoryChild(cases[i].program, cases[i].args);
                r[i] = num(v, "VmRSS");
                a[i] = num(v, "RssAnon");
                rss[std::size_t(i)].push_back(r[i]);
                anon[std::size_t(i)].push_back(a[i]);
            }
            // Differences are taken within a round, like the ratios of the frame loop, and their
            // median is reported. It need not equal the difference of the medians printed above
            // it.
            overPeer.push_back(r[2] - r[0]);
            overPeerAnon.push_back(a[2] - a[0]);
            // Against the peer that loads GLEW too, the cost of loading GLEW drops out and the
            // rest is what the widget adds beyond it.
            overGlew.push_back(r[2] - r[1]);
            overGlewAnon.push_back(a[2] - a[1]);
            // Both sides are the widget program and differ just in the listener count, so the cost
            // of the library itself cancels out.
            extra.push_back(r[3] - r[2]);
            extraAnon.push_back(a[3] - a[2]);
        }
        // The kB of /proc/self/status are units of 1024 bytes, hence the division by 1024: 10240
        // becomes 10.00.
        auto mib = [](double kib) { return QString::number(kib / 1024.0, 'f', 2); };
        QTextStream out(&text);
        out << "### Memory: resident set after 200 frames at 0 ms (MiB, median of " << rounds
            << " interleaved rounds)\n\n| process | VmRSS | RssAnon |\n|---|---:|---:|\n";
        for (int i = 0; i < count; ++i)
            out << "| " << cases[i].label << " | " << mib(median(rss[std::size_t(i)])) << " | "
                << mib(median(anon[std::size_t(i)])) << " |\n";
        // Per listener the difference is turned into bytes and divided by the count: 2000 kB *
        // 1024 / 10000 gives 204.8, printed as 205. The 10000 here and in the labels must match
        // the argument of the last case.
        out << "| OVWidget over the bare peer | " << mib(median(overPeer)) << " | "
            << mib(median(overPeerAnon)) << " |\n"
            << "| OVWidget over the GLEW peer | " << mib(median(overGlew)) << " | "
            << mib(median(overGlewAnon)) << " |\n"
            << "| 10000 listeners over none | " << mib(median(extra)) << " | "
            << mib(median(extraAnon)) << " |\n"
            << "| per listener (bytes) | "
            << QString::number(median(extra) * 1024.0 / 10000, 'f', 0) << " | "
            << QString::number(median(extraAnon) * 1024.0 / 10000, 'f', 0) << " |\n\n";
    }

    // Replaces a file of the same name. The content is encoded as UTF-8, which the dash from
    // latencyCell() needs. Nothing is reported when the file cannot be opened.
    void write(const QString& name, const QString& content) {
        QFile file(QDir(outDir).filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            file.write(content.toUtf8());
    }

public:
    bool framesOnly = false;
    bool gridOnly = false;
    // Used by widgetsPerWindow() and by exactGrid(), so the option changes both.
    int gridRounds = 3;
    // exactGrid() raises this to 3 s if it is shorter.
    double gridSeconds = 2.0;

private:
    QString outDir;
    int frameRounds;
    double frameSeconds;
    int pacingRounds;
    // This length and exactSeconds have no command-line option; the headings of their tables print
    // the value in use.
    double tableSeconds = 1.0;
    double exactSeconds = 3.0;
    double longSeconds;
    // The Markdown of all measurements so far. It is kept in memory until run() can put the head
    // in front of it.
    QString text;
    QString qtVersion;
    QString renderer;
    QString refresh = QStringLiteral("?");
};

} // namespace

int main(int argc, char** argv) {
    // The child mode branches off before the QCoreApplication below exists, because Qt allows one
    // application object at a time and runChild() must start without one. The comparison goes
    // through std::string to compare the text and not the pointers.
    if (argc > 1 && std::string(argv[1]) == "child") {
        QStringList args;
        // Starts at 2 to leave out the program name and the word child.
        for (int i = 2; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return runChild(args);
    }
    // An application without a GUI is enough here, as the suite itself shows no surface and leaves
    // that to its children.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Frame-loop, pacing and memory benchmarks"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("suite"), QStringLiteral("Runs every measurement"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Output directory"),
                                       QStringLiteral("dir"), QStringLiteral("."));
    const QCommandLineOption framesOption(QStringLiteral("frame-rounds"),
                                          QStringLiteral("Rounds of the frame loop"),
                                          QStringLiteral("n"), QStringLiteral("16"));
    const QCommandLineOption sliceOption(QStringLiteral("frame-seconds"),
                                         QStringLiteral("Length of one frame-loop measurement"),
                                         QStringLiteral("s"), QStringLiteral("0.5"));
    const QCommandLineOption pacingOption(QStringLiteral("pacing-rounds"),
                                          QStringLiteral("Rounds of the pacing runs"),
                                          QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption longOption(QStringLiteral("long-seconds"),
                                        QStringLiteral("Length of the long pacing run"),
                                        QStringLiteral("s"), QStringLiteral("10"));
    const QCommandLineOption framesOnlyOption(QStringLiteral("frames-only"),
                                              QStringLiteral("Runs the frame loop alone"));
    const QCommandLineOption gridOnlyOption(QStringLiteral("grid-only"),
                                            QStringLiteral("Runs the widgets per window alone"));
    const QCommandLineOption gridRoundsOption(QStringLiteral("grid-rounds"),
                                              QStringLiteral("Rounds of the widgets per window"),
                                              QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption gridSecondsOption(
        QStringLiteral("grid-seconds"), QStringLiteral("Length of one widgets-per-window run"),
        QStringLiteral("s"), QStringLiteral("2"));
    parser.addOptions({outOption, framesOption, sliceOption, pacingOption, longOption,
                       framesOnlyOption, gridOnlyOption, gridRoundsOption, gridSecondsOption});
    parser.process(app);
    // The one accepted command is the single word suite. For anything else showHelp() prints the
    // usage and ends the process with code 2, so the code below does not run.
    if (parser.positionalArguments() != QStringList{QStringLiteral("suite")})
        parser.showHelp(2);
    // Creates missing parent directories as well and accepts a directory that already exists. It
    // has to come before run(), whose files go there.
    QDir().mkpath(parser.value(outOption));
    Suite suite(parser.value(outOption), parser.value(framesOption).toInt(),
                parser.value(sliceOption).toDouble(), parser.value(pacingOption).toInt(),
                parser.value(longOption).toDouble());
    // These fields are not constructor arguments and must be set before run(), which picks its
    // measurements by the two flags.
    suite.framesOnly = parser.isSet(framesOnlyOption);
    suite.gridOnly = parser.isSet(gridOnlyOption);
    suite.gridRounds = parser.value(gridRoundsOption).toInt();
    suite.gridSeconds = parser.value(gridSecondsOption).toDouble();
    suite.run();
    return 0;
}
