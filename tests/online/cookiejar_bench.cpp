// Cost of the cookie store as more cookies arrive than it keeps: inserting N cookies spread over
// twenty hosts, then one lookup for a page of one host. The store's caps bound both, so the
// lookup should stay flat from a thousand cookies on and the inserts grow linearly.
#include "online/persistentcookiejar.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkCookie>
#include <QTemporaryDir>
#include <QUrl>

namespace {

QNetworkCookie cookie(int i)
{
    QNetworkCookie c(QByteArray("C") + QByteArray::number(i), "x");
    c.setDomain(QStringLiteral(".h%1.example").arg(i % 20));
    c.setPath(QStringLiteral("/"));
    c.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(3));
    return c;
}

void fill(PersistentCookieJar& jar, int count)
{
    for (int i = 0; i < count; ++i)
        jar.insertCookie(cookie(i));
}

void BM_InsertCookies(benchmark::State& state)
{
    QTemporaryDir dir;
    const int count = int(state.range(0));
    for (auto _ : state) {
        PersistentCookieJar jar(dir.filePath(QStringLiteral("session")), QStringLiteral("u"),
                                dir.filePath(QStringLiteral("key")));
        fill(jar, count);
        benchmark::DoNotOptimize(jar.cookies().size());
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_InsertCookies)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_CookiesForUrl(benchmark::State& state)
{
    QTemporaryDir dir;
    PersistentCookieJar jar(dir.filePath(QStringLiteral("session")), QStringLiteral("u"),
                            dir.filePath(QStringLiteral("key")));
    fill(jar, int(state.range(0)));
    const QUrl page(QStringLiteral("https://h3.example/scores/1"));
    for (auto _ : state)
        benchmark::DoNotOptimize(jar.cookiesForUrl(page).size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CookiesForUrl)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
