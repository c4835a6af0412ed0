#pragma once
// The main of a widget benchmark: offscreen unless a platform is set, one
// QApplication around the Google Benchmark run.
//
//   int main(int argc, char **argv) { return ruvo::bench::runWidgetBenchmarks(argc, argv); }

#include <QApplication>
#include <benchmark/benchmark.h>

namespace ruvo::bench {

inline int runWidgetBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace ruvo::bench
