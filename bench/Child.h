#ifndef OV_BENCH_CHILD_H
#define OV_BENCH_CHILD_H

// What the suites share: a surface in a child process of its own that
// measures on command, the rounds' order and the statistics of the tables.

#include "Surfaces.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ovbench {

using Values = QMap<QString, QString>;

double quantile(std::vector<double> v, double q);
double median(std::vector<double> v);
// A ratio's median with its interquartile range over the rounds.
QString spread(const std::vector<double>& v, int precision = 3);

// The table's name of a workload argument, "clear" or "triangles".
QString workloadName(const char* workload);

inline double num(const Values& v, const char* key) {
    return v.value(QLatin1String(key)).toDouble();
}

// The position of the k-th run of a round: forwards and backwards in turn, so
// that a drift of the machine does not favour the one that comes first.
inline std::size_t inTurn(int round, std::size_t k, std::size_t count) {
    return round % 2 ? count - 1 - k : k;
}

// Serves one surface of this executable:
// child <surface> <workload> <interval seconds> <coarse|precise|exact|...> <warmup> <x> <y> [count]
// The fourth argument is also in RunOptions::mode, for surfaces that read it.
int runChild(const QStringList& args,
             const std::function<const Surface*(const QString&)>& find = findSurface);

// One surface in a child process of this executable, measuring on command.
class Child {
public:
    Child(const QString& surface, const QString& workload, float interval, const QString& timer,
          double warmup, int slot, int count = 1);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    // One measurement of this many seconds; a child's "intervals" line goes
    // into `intervals` when given.
    Values measure(double seconds, std::vector<double>* intervals = nullptr);

private:
    [[noreturn]] void fail();

    QProcess process;
    QString description;
};

// A short throwaway measurement on every child, so that none measures while
// the others are still starting up.
void settle(const std::vector<std::unique_ptr<Child>>& children);

} // namespace ovbench

#endif
