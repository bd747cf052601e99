// How the translation of a load error grows with the length of what it quotes (run by hand). A
// reader quotes at most a line of a file, but a reason of any length must come back in time that
// grows with its length: a 180,000-character reason of many commas and semicolons once took
// 21 s on the GUI thread.
#include "document/loaderrorreason.h"

#include <QCoreApplication>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

// A reason quoting `length` characters of a name made of words, commas, semicolons and "of".
QString reason(int length)
{
    QString name;
    const QString words = QStringLiteral("a, b; c of d: e 1 ");
    while (name.size() < length)
        name += words;
    name.truncate(length);
    return QStringLiteral("The score file names an unknown instrument \"") + name +
           QStringLiteral("\"; 3 of 5 notes were left out: 1 found no free voice, ") + name;
}

void BM_TranslateLongReason(benchmark::State& state)
{
    const QString text = reason(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(translatedLoadErrorReason(text));
    state.counters["chars"] = double(text.size());
}
BENCHMARK(BM_TranslateLongReason)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(180000)
    ->Arg(1200000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
