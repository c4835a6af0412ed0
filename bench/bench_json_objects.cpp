// Parsing one JSON object of 10,000, 100,000 and 1,000,000 members (a raw
// record, a stats object or a table list with many keys) with the
// program's Json, beside the std::map-based nlohmann::json on the same
// text: aim within 2x of it. Beside both, a tree reply of the same byte
// size made of small objects (records of eight members), the shape most
// replies have, beside the same through nlohmann::ordered_json (the type
// the program used before). And for the record, the member-by-member search of
// nlohmann::ordered_json on the 10,000-member object: the quadratic
// parse the program's Json replaced.

#include "core/json.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <cstdio>
#include <map>
#include <string>

namespace {

// {"member-0000042-a7":42,...}: keys of a realistic length, in an order a
// sorted map does not keep.
std::string wideObject(int members)
{
    std::string out = "{";
    out.reserve(size_t(members) * 24);
    for (int i = 0; i < members; ++i) {
        const int k = int((qint64(i) * 7919) % members);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s\"member-%07d-%02x\":%d", i ? "," : "", k, k % 251, k);
        out += buf;
    }
    return out + "}";
}

// [{"id":"t1","name":"Tag 1",...},...] of about `bytes` bytes.
std::string recordList(size_t bytes)
{
    std::string out = "[";
    out.reserve(bytes + 256);
    for (int i = 0; out.size() < bytes; ++i) {
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "%s{\"id\":\"t%d\",\"name\":\"Tag %d\",\"epcid\":\"E280%08d\",\"state\":\"LOGGING\","
                      "\"last_lat\":%.5f,\"last_lon\":%.5f,\"reading_count\":%d,\"enabled\":true}",
                      i ? "," : "", i, i, i, 40 + (i % 1000) * 0.001, -95 + (i % 997) * 0.001, i % 5000);
        out += buf;
    }
    return out + "]";
}

const std::string &wide(int members)
{
    static std::map<int, std::string> texts;
    auto it = texts.find(members);
    if (it == texts.end())
        it = texts.emplace(members, wideObject(members)).first;
    return it->second;
}

template <typename J> void parseWide(benchmark::State &state, const char *what)
{
    const std::string &text = wide(int(state.range(0)));
    size_t size = 0;
    for (auto _ : state) {
        const J value = J::parse(text);
        size = value.size();
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(text.size()));
    state.counters["members"] = double(size);
    state.SetLabel(std::string(what) + ", " + std::to_string(text.size() / 1024) + " KB");
}

void BM_WideObject_Json(benchmark::State &state)
{
    parseWide<ruvo::Json>(state, "the program's Json (ordered, indexed)");
}
void BM_WideObject_StdMapJson(benchmark::State &state)
{
    parseWide<nlohmann::json>(state, "nlohmann::json (std::map)");
}
void BM_WideObject_OrderedJson(benchmark::State &state)
{
    parseWide<nlohmann::ordered_json>(state, "nlohmann::ordered_json (searched member by member)");
}

// The same number of bytes as the wide object, in small objects.
template <typename J> void parseRecords(benchmark::State &state, const char *what)
{
    const std::string text = recordList(wide(int(state.range(0))).size());
    size_t size = 0;
    for (auto _ : state) {
        const J value = J::parse(text);
        size = value.size();
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(text.size()));
    state.counters["records"] = double(size);
    state.SetLabel(std::string(what) + ", records of eight members, " + std::to_string(text.size() / 1024) + " KB");
}

void BM_RecordList_Json(benchmark::State &state)
{
    parseRecords<ruvo::Json>(state, "the program's Json");
}
void BM_RecordList_OrderedJson(benchmark::State &state)
{
    parseRecords<nlohmann::ordered_json>(state, "nlohmann::ordered_json");
}

} // namespace

BENCHMARK(BM_WideObject_Json)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideObject_StdMapJson)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordList_Json)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordList_OrderedJson)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideObject_OrderedJson)->Arg(10'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
