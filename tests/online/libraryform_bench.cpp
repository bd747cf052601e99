// The library server's form reader on bodies a client may send: its cost must not grow with the
// body past the fields it reads (compare the two sizes of each kind).
//   bench_online_libraryform

#include "libraryserver.h"

#include <benchmark/benchmark.h>

namespace {

void readForm(benchmark::State& state, char filler)
{
    LibraryServer::Request request;
    request.body = QByteArray(qsizetype(state.range(0)) << 20, filler) + "&parameters=v";
    for (auto _ : state)
        benchmark::DoNotOptimize(request.formValue(QStringLiteral("parameters")));
    state.SetLabel(std::to_string(state.range(0)) + " MB");
}

void separators(benchmark::State& state)
{
    readForm(state, '&');
}
void oneLongName(benchmark::State& state)
{
    readForm(state, 'a');
}

BENCHMARK(separators)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(oneLongName)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
