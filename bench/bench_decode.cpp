// Decoding large replies: 120,000 map records (about 25 MB) into MapTag,
// by the streaming reader the client uses and by the tree it replaced (each
// once cold, as the first decode of the process, then warm), and a
// 1,000-tag page into Paginated<Tag>, each against the bare JSON parse of
// the same bytes, so the ratio shows what the models cost.

#include "api/map_reply.h"
#include "api/reply.h"
#include "map_reply.h"
#include "models/models.h"

#include <benchmark/benchmark.h>

using namespace ruvo;
using ruvo::bench::mapReply;

namespace {

// Builds the body as text, so no JSON library work goes into preparing it. The result depends on n
// alone, so both tag benchmarks, which pass 1000, measure identical bytes.
QByteArray tagPage(int n)
{
    QByteArray out = R"({"data":[)";
    for (int i = 0; i < n; ++i) {
        // The comma goes before each element but the first, so n = 0 still gives a valid empty
        // array.
        if (i)
            out += ',';
        // Each arg() fills every occurrence of the lowest marker left, so the order of the calls
        // matters: the first i lands in id, name, epcid and serial_number alike. For i = 7 the
        // rest become battery 7, alert true and reading count 91.
        out += QStringLiteral(
                   R"({"id":"tag-%1","name":"Freezer probe %1","epcid":"E2801160600002%1","tag_type":"temperature",)"
                   R"("state":"active","unit":"°C","battery_status":%2,"min_threshold":-25.0,"max_threshold":-15.0,)"
                   R"("alert_active":%3,"reading_count":%4,"last_seen_at":"2026-12-14T09:12:44Z",)"
                   R"("last_seen_by_reader_name":"Dock door 3","chip_type":"EM4325","sku":"04012345000017",)"
                   R"("category":"Cold chain","enabled":true,"description":null,"serial_number":"SN-%1",)"
                   R"("location_building":"Warehouse A","location_floor":"1","location_zone":"Freezers",)"
                   R"("location_room":"F-12","assigned_to":null,"acquisition_date":"2025-03-01",)"
                   R"("asset_value":129.5,"asset_status":"in_use","notes":null})")
                   .arg(i)
                   .arg(i % 100)
                   .arg(i % 7 == 0 ? "true" : "false")
                   .arg(i * 13)
                   .toUtf8();
    }
    // The count is twenty times the rows present, as for one page of a longer list: 1,000 rows
    // claim 20,000.
    out += QStringLiteral(R"(],"count":%1})").arg(n * 20).toUtf8();
    return out;
}

// Wraps the bytes as a successful JSON reply, so the reply functions can be timed with no network
// involved.
HttpResponse response(QByteArray body)
{
    HttpResponse r;
    r.status = 200;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.body = std::move(body);
    return r;
}

void BM_MapReply_Streamed(benchmark::State &state)
{
    // Built before the loop, so generating the records is not timed.
    const HttpResponse r = response(mapReply(120'000));
    for (auto _ : state) {
        // The text needs a name of its own: the string_view below only borrows its bytes, which
        // must outlive the mapTags call.
        const QByteArray text = reply::successText(r);
        const QList<MapTag> tags = reply::mapTags(std::string_view(text.constData(), size_t(text.size())));
        benchmark::DoNotOptimize(tags.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * r.body.size());
    state.counters["MB"] = double(r.body.size()) / 1e6;
}

void BM_MapReply_Models(benchmark::State &state)
{
    const HttpResponse r = response(mapReply(120'000));
    // The tree is both built and freed inside the iteration, so its release counts towards the
    // time.
    for (auto _ : state) {
        const Json value = reply::decode(r);
        QList<MapTag> tags;
        const auto &items = reply::list(value);
        tags.reserve(qsizetype(items.size()));
        for (const Json &item : items) {
            // A record that yields no MapTag is skipped, so the list can end up shorter than the
            // reserved size.
            if (auto t = MapTag::fromJson(item))
                tags.append(std::move(*t));
        }
        benchmark::DoNotOptimize(tags.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * r.body.size());
    state.counters["MB"] = double(r.body.size()) / 1e6;
}

void BM_MapReply_BareParse(benchmark::State &state)
{
    const QByteArray body = mapReply(120'000);
    for (auto _ : state) {
        Json value = Json::parse(body.constData(), body.constData() + body.size());
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}

void BM_TagPage_Models(benchmark::State &state)
{
    const HttpResponse r = response(tagPage(1000));
    for (auto _ : state) {
        const Paginated<Tag> page = reply::pageObject<Tag>(reply::decode(r));
        benchmark::DoNotOptimize(page.items.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * r.body.size());
    state.counters["MB"] = double(r.body.size()) / 1e6;
}

void BM_TagPage_BareParse(benchmark::State &state)
{
    const QByteArray body = tagPage(1000);
    for (auto _ : state) {
        Json value = Json::parse(body.constData(), body.constData() + body.size());
        benchmark::DoNotOptimize(value);
    }
    // Total bytes over all iterations, from which the library reports a throughput comparable with
    // BM_TagPage_Models.
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}

} // namespace

// The cold runs first: one decode each, the first of its kind in the process.
BENCHMARK(BM_MapReply_Streamed)->Name("BM_MapReply_Streamed/cold")->Iterations(1)->Unit(benchmark::kMillisecond);
// Benchmarks run in the order they are registered, so the single-iteration runs must stay above
// the warm ones.
BENCHMARK(BM_MapReply_Models)->Name("BM_MapReply_Models/cold")->Iterations(1)->Unit(benchmark::kMillisecond);
// One iteration decodes the whole map reply, so a longer minimum time gathers more of them for a
// steadier average.
BENCHMARK(BM_MapReply_Streamed)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MapReply_Models)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MapReply_BareParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TagPage_Models)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagPage_BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
