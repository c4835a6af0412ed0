// The branding preview's decoding of a logo far larger than its box: a
// 5600 x 5600 PNG (colour, with alpha) and a 5600 x 5600 SVG, read scaled
// to the box as the preview does it (LogoPreview::_decode, on a worker in
// the program), beside reading the same bytes whole as before. Counters:
// the kept image's bytes and the peak resident growth while decoding.
// Aim: the kept image a preview's size (under 1 MB), the SVG in a few
// milliseconds; the PNG's time is that of inflating its pixels, off the UI
// thread.
//
// BM_PreviewDecode/0: PNG, /1: SVG. BM_WholeDecode: the same, unscaled.

#include "peak_memory.h"
#include "screens/system/branding_screen.h"
#include "widget_bench_main.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace ruvo;

namespace {

constexpr int kSide = 5600;

const QByteArray &logo(int which)
{
    static const QByteArray png = [] {
        QImage image(kSide, kSide, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x34, 0xA1, 0xDD));
        p.drawEllipse(QRect(200, 200, kSide - 400, kSide - 400));
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    static const QByteArray svg = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%1'>"
                                                 "<circle cx='%2' cy='%2' r='%3' fill='#34A1DD'/></svg>")
                                      .arg(kSide)
                                      .arg(kSide / 2)
                                      .arg(kSide / 2 - 200)
                                      .toUtf8();
    return which == 0 ? png : svg;
}

void BM_PreviewDecode(benchmark::State &state)
{
    const QByteArray &bytes = logo(int(state.range(0)));
    qint64 kept = 0, grown = 0;
    for (auto _ : state) {
        bench::resetPeak();
        const qint64 before = bench::statusKb("VmRSS");
        QImage image = LogoPreview::_decode(bytes, LogoPreview::kMaxShown);
        grown = std::max(grown, bench::statusKb("VmHWM") - before);
        kept = image.sizeInBytes();
        benchmark::DoNotOptimize(image);
    }
    state.counters["file bytes"] = double(bytes.size());
    state.counters["kept bytes"] = double(kept);
    state.counters["peak growth kB"] = double(grown);
}
BENCHMARK(BM_PreviewDecode)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_WholeDecode(benchmark::State &state)
{
    const QByteArray &bytes = logo(int(state.range(0)));
    qint64 kept = 0, grown = 0;
    for (auto _ : state) {
        bench::resetPeak();
        const qint64 before = bench::statusKb("VmRSS");
        QImage image;
        image.loadFromData(bytes);
        grown = std::max(grown, bench::statusKb("VmHWM") - before);
        kept = image.sizeInBytes();
        benchmark::DoNotOptimize(image);
    }
    state.counters["kept bytes"] = double(kept);
    state.counters["peak growth kB"] = double(grown);
}
BENCHMARK(BM_WholeDecode)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return ruvo::bench::runWidgetBenchmarks(argc, argv);
}
