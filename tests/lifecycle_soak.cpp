// Runs many random lifecycle sequences on the frame cycle and reports the
// faults found, each with the shortest sequence that still shows it.
//
//   ov_lifecycle_soak --sequences 100000 --seed 7

#include "support/Lifecycle.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

// Runs one generated sequence per seed and shrinks the first few that fail. The exit status is 0
// when no sequence failed, 1 when at least one did, and 2 when an option could not be used.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Random lifecycle sequences on the frame cycle."));
    parser.addHelpOption();
    const QCommandLineOption sequencesOption(QStringLiteral("sequences"),
                                             QStringLiteral("Sequences to run."),
                                             QStringLiteral("N"), QStringLiteral("10000"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Seed of the first sequence."),
                                        QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption maxOpsOption(QStringLiteral("max-ops"),
                                          QStringLiteral("Longest sequence."), QStringLiteral("K"),
                                          QStringLiteral("40"));
    parser.addOptions({sequencesOption, seedOption, maxOpsOption});
    parser.process(app);

    bool ok = true, okSeed = true, okOps = true;
    const qulonglong sequences = parser.value(sequencesOption).toULongLong(&ok);
    const qulonglong seed = parser.value(seedOption).toULongLong(&okSeed);
    ovfuzz::GenerateOptions options;
    options.maxOps = parser.value(maxOpsOption).toInt(&okOps);
    // A longest length below 1 is refused because generate() takes a random number modulo it, and
    // 0 would divide by zero.
    if (!ok || !okSeed || !okOps || options.maxOps < 1) {
        std::fprintf(stderr, "--sequences, --seed and --max-ops take positive whole numbers\n");
        return 2;
    }

    unsigned long long operations = 0, faults = 0;
    for (qulonglong i = 0; i < sequences; ++i) {
        // Seeds count up from the first, so the seed printed with a fault, given as --seed with
        // --sequences 1 and the same --max-ops, makes that sequence again.
        const ovfuzz::Sequence sequence = ovfuzz::generate(seed + i, options);
        const ovfuzz::RunResult result = ovfuzz::runOnCycle(sequence);
        operations += result.operations;
        if (result.fault.empty())
            continue;
        ++faults;
        std::printf("FAULT with seed %llu: %s\n", seed + i, result.fault.c_str());
        if (faults > 3)
            continue; // the first few are shrunk; the rest are counted
        // Any fault counts as still failing, so the shortened sequence may end in another fault
        // than the one printed above.
        const ovfuzz::Sequence shortest = ovfuzz::shrink(sequence, [](const ovfuzz::Sequence& s) {
            return !ovfuzz::runOnCycle(s).fault.empty();
        });
        // shrink() returns just the sequence. This run supplies its fault text and the number of
        // listeners it made, which limits the scripts that describe() prints.
        const ovfuzz::RunResult again = ovfuzz::runOnCycle(shortest);
        std::printf("shortest failing sequence, %s%s\n",
                    shortest.describe(again.listenersUsed).c_str(), again.fault.c_str());
        std::printf("\n");
    }
    std::printf("checked %llu sequences, %llu operations, %llu faults\n",
                static_cast<unsigned long long>(sequences), operations, faults);
    return faults == 0 ? 0 : 1;
}
