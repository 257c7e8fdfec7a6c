// The frame cycle's own cost per listener: RenderCycle::paint() with N no-op
// listeners, without a GL surface, and the heap allocations of steady-state
// frames, counted by the global operator new replaced below.
//
//   ov_bench_dispatch [--md FILE] [Google Benchmark flags]

#include "../tests/support/CycleArea.h"
#include "../tests/support/NoopListener.h"

#include "ov/widget/core/MonotonicClock.h"
#include "ov/widget/core/RenderCycle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// Times ov::RenderCycle::paint() through Google Benchmark and turns the runs into Markdown tables.
// The replaced operators new go through allocate() or allocateAligned(), which share the one
// counter that paint() reads before and after its timed loop. Each benchmark attaches its sizes as
// counters; Reporter sorts the runs by them and collects their times beside the console output.
// After the run main() takes the medians from Reporter, fits a line through those of paint() and
// writes the text to stdout and, with --md, to a file.
std::atomic<long> allocations{0};

// A request for 0 bytes becomes one for 1, since malloc(0) may return null and would then be taken
// for exhausted memory.
void* allocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The size is rounded up to a multiple of the alignment, as std::aligned_alloc expects: 100 bytes
// at alignment 64 become (100 + 63) / 64 * 64 = 128.
void* allocateAligned(std::size_t size, std::align_val_t align) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
// Turns the exception of allocate() into the null that callers of the nothrow form test for; it
// must not leave a noexcept function.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
// Forwards to the scalar form, which does the counting, so one request still counts once.
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return allocateAligned(size, align);
}
// Every replaced delete ends in free(), which takes memory from both malloc and aligned_alloc. A
// new that drew on another allocator would need its matching deletes changed with it.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

void paint(benchmark::State& state) {
    const auto n = state.range(0);
    // Declared before the cycle, which takes it by reference, so it is also destroyed after the
    // cycle.
    ovtest::CycleArea area;
    ov::RenderCycle cycle(
        area, [] {}, &ov::monotonicMilliseconds);
    area.cycle = &cycle;
    for (std::int64_t i = 0; i < n; ++i)
        cycle.addListener(*new ovtest::NoopListener);
    // create and reshape, then a few frames, so that what follows is steady.
    cycle.resize();
    for (int i = 0; i < 10; ++i)
        cycle.paint();

    // Read only now, so that the allocations of the setup and of the ten warm-up frames stay out
    // of the count.
    const long before = allocations.load();
    for (auto _ : state)
        cycle.paint();
    // Taken before the counters are set, because inserting into their map allocates as well.
    const long counted = allocations.load() - before;

    state.SetComplexityN(n);
    // Reporter looks these three up by name with at(), which throws when one is missing, so a
    // renamed counter has to change there too.
    state.counters["listeners"] = double(n);
    state.counters["allocations"] = double(counted);
    state.counters["frames"] = double(state.iterations());
}

// Runs N = 1, 10, 100, 1000 and 10000, the points of the line that main() fits.
BENCHMARK(paint)->RangeMultiplier(10)->Range(1, 10000)->Complexity(benchmark::oN);

// Frames of created listeners while others, added after the last resize,
// wait for their create.
void paintWhileWaiting(benchmark::State& state) {
    const auto created = state.range(0);
    const auto waiting = state.range(1);
    ovtest::CycleArea area;
    ov::RenderCycle cycle(
        area, [] {}, &ov::monotonicMilliseconds);
    area.cycle = &cycle;
    for (std::int64_t i = 0; i < created; ++i)
        cycle.addListener(*new ovtest::NoopListener);
    cycle.resize();
    // No resize() may follow this loop: it is what would end the waiting that is measured here.
    for (std::int64_t i = 0; i < waiting; ++i)
        cycle.addListener(*new ovtest::NoopListener);
    for (int i = 0; i < 10; ++i)
        cycle.paint();

    for (auto _ : state)
        cycle.paint();

    state.counters["created"] = double(created);
    // The presence of this counter is how Reporter tells these runs from those of paint().
    state.counters["waiting"] = double(waiting);
}

// Each created count also runs with 0 waiting, the baseline that main() divides by.
BENCHMARK(paintWhileWaiting)
    ->Args({100, 0})
    ->Args({100, 10000})
    ->Args({1000, 0})
    ->Args({1000, 10000});

// The sums grow with each reported run; nsPerFrame stays 0 until summary() fills it in.
struct Row {
    double listeners = 0;
    double nsPerFrame = 0;
    double allocations = 0;
    double frames = 0;
};

// Keeps the per-N runs for the summary table beside the usual console output.
class Reporter : public benchmark::ConsoleReporter {
public:
    // Called repeatedly as results come in, so it adds to the maps and never resets them.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Means, medians and the complexity fit arrive as runs too; counting them would mix
            // derived values into the raw times.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            if (run.counters.count("waiting")) {
                waitingTimes[{run.counters.at("created").value, run.counters.at("waiting").value}]
                    .push_back(run.GetAdjustedRealTime());
                continue;
            }
            const double n = run.counters.at("listeners").value;
            Row& row = rows[n];
            row.listeners = n;
            row.allocations += run.counters.at("allocations").value;
            row.frames += run.counters.at("frames").value;
            // Time per iteration in the benchmark's unit, nanoseconds by default; one iteration is
            // one frame.
            times[n].push_back(run.GetAdjustedRealTime());
        }
    }

    // One row for each N: the median time of the repetitions, and the frames
    // and allocations of all of them.
    std::vector<Row> summary() {
        std::vector<Row> out;
        for (auto& [n, row] : rows) {
            std::vector<double>& t = times[n];
            std::sort(t.begin(), t.end());
            // With an even count the two middle values are averaged: 1, 2, 3, 4 gives m = 2 and
            // (t[1] + t[2]) / 2 = 2.5. t is never empty, as ReportRuns() adds a time with every
            // row.
            const std::size_t m = t.size() / 2;
            row.nsPerFrame = t.size() % 2 ? t[m] : (t[m - 1] + t[m]) / 2;
            out.push_back(row);
        }
        return out;
    }

    // The median time per frame, by created and waiting listeners.
    std::map<std::pair<double, double>, double> waiting() {
        std::map<std::pair<double, double>, double> out;
        for (auto& [key, t] : waitingTimes) {
            std::sort(t.begin(), t.end());
            const std::size_t m = t.size() / 2;
            out[key] = t.size() % 2 ? t[m] : (t[m - 1] + t[m]) / 2;
        }
        return out;
    }

private:
    std::map<std::pair<double, double>, std::vector<double>> waitingTimes;
    // The doubles serve as keys because the listener counts are whole numbers, which a double
    // holds exactly at this size.
    std::map<double, Row> rows;
    std::map<double, std::vector<double>> times;
};

} // namespace

int main(int argc, char** argv) {
    std::string md;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        // --md and its file are taken out before Google Benchmark sees the arguments, as it would
        // report them as unrecognized. A final --md without a file is passed on and ends in exit
        // code 2.
        if (std::strcmp(argv[i], "--md") == 0 && i + 1 < argc)
            md = argv[++i];
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const std::vector<Row> rows = reporter.summary();
    // A filter that leaves out paint() gives no rows and so nothing to fit.
    if (rows.empty())
        return 1;

    // Least squares of time per frame on N: the slope is the cost of one more
    // listener, the intercept the fixed cost of a frame.
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    const double k = double(rows.size());
    for (const Row& r : rows) {
        sx += r.listeners;
        sy += r.nsPerFrame;
        sxx += r.listeners * r.listeners;
        sxy += r.listeners * r.nsPerFrame;
        syy += r.nsPerFrame * r.nsPerFrame;
    }
    // For 12 ns at N = 1 and 30 ns at N = 10 the sums are sx = 11, sy = 42, sxx = 101 and sxy =
    // 312, so the slope is (624 - 462) / (202 - 121) = 2 and the intercept (42 - 22) / 2 = 10. The
    // fit needs two different N.
    const double slope = (k * sxy - sx * sy) / (k * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / k;
    const double r2 = std::pow(k * sxy - sx * sy, 2) / ((k * sxx - sx * sx) * (k * syy - sy * sy));
    long totalAllocations = 0;

    std::string text;
    char line[256];
    text += "| listeners | ns per frame (median) | ns per listener per frame | frames | heap "
            "allocations "
            "in those frames |\n|---:|---:|---:|---:|---:|\n";
    for (const Row& r : rows) {
        // This quotient still contains the fixed cost of the frame, so it falls as N grows, while
        // the fitted slope leaves that cost out.
        std::snprintf(line, sizeof line, "| %.0f | %.1f | %.2f | %.0f | %.0f |\n", r.listeners,
                      r.nsPerFrame, r.nsPerFrame / r.listeners, r.frames, r.allocations);
        text += line;
        totalAllocations += long(r.allocations);
    }
    std::snprintf(line, sizeof line,
                  "\nLinear fit: %.3f ns per listener per frame + %.1f ns per frame, R^2 = %.6f; "
                  "heap allocations on steady-state frames: %ld.\n",
                  slope, intercept, r2, totalAllocations);
    text += line;

    const auto waiting = reporter.waiting();
    if (!waiting.empty()) {
        text += "\nListeners waiting for create, added after the last resize (target: 10000 of "
                "them cost at most 5 % over none):\n\n| created | waiting | ns per frame "
                "(median) | over none |\n|---:|---:|---:|---:|\n";
        for (const auto& [key, ns] : waiting) {
            // The run with the same created count and nobody waiting: 1050 ns against its 1000 ns
            // prints +5.0 %. The baseline's own row prints +0.0 %.
            const auto none = waiting.find({key.first, 0.0});
            std::snprintf(line, sizeof line, "| %.0f | %.0f | %.1f | %+.1f %% |\n", key.first,
                          key.second, ns,
                          none == waiting.end() ? 0.0 : 100.0 * (ns / none->second - 1.0));
            text += line;
        }
    }
    std::fputs(text.c_str(), stdout);
    if (!md.empty()) {
        if (FILE* f = std::fopen(md.c_str(), "w")) {
            std::fputs(text.c_str(), f);
            std::fclose(f);
        }
    }
    return 0;
}
