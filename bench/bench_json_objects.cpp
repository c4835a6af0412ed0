// Parsing one JSON object of 10,000, 100,000 and 1,000,000 members (a raw
// record, a stats object or a table list with many keys) with the
// program's Json, beside the std::map-based nlohmann::json on the same
// text: aim within 2x of it. Beside both, a tree reply of the same byte
// size made of small objects (records of eight members), the shape most
// replies have, beside the same through nlohmann::ordered_json (the type
// the program used before). And for the record, the member-by-member search of
// nlohmann::ordered_json on the 10,000-member object: the quadratic
// parse the program's Json replaced. The program's Json is read through
// parseJson, as every reply is. Aims: records no slower than ordered_json,
// the wide object within 2x of std::map.
//
// Erasing: 2,000 members erased one by one from the middle of an object
// of 90,000 (a screen dropping members of a large raw record), beside the
// same erases from a std::vector of the members (the floor: moving the
// members behind each gap up, which any ordered storage does).

#include "core/json.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <cstdio>
#include <map>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

enum class Shape { wideObject, records };

// The text parsed into a J (freed again), and the size of its top level.
template <typename J> size_t parsedSize(const std::string &text)
{
    return J::parse(text).size();
}
template <> size_t parsedSize<ruvo::Json>(const std::string &text)
{
    return ruvo::parseJson(std::string_view(text)).size();
}

constexpr int kEraseFrom = 90'000;
constexpr int kErases = 2'000;

// The place of the i-th erase: spread over the middle half, so most
// members lie behind each gap.
size_t erasePlace(int i, size_t size)
{
    return size / 4 + size_t(i * 7919) % (size / 2);
}

void BM_EraseFromTheMiddle(benchmark::State &state)
{
    const ruvo::Json full = ruvo::parseJson(std::string_view(wide(kEraseFrom)));
    for (auto _ : state) {
        state.PauseTiming();
        ruvo::Json value = full;
        state.ResumeTiming();
        for (int i = 0; i < kErases; ++i)
            value.erase(std::next(value.begin(), std::ptrdiff_t(erasePlace(i, value.size()))));
        benchmark::DoNotOptimize(value.size());
        state.PauseTiming();
        value = {};
        state.ResumeTiming();
    }
    state.SetLabel("the program's Json, 2,000 erases from 90,000 members");
}

void BM_EraseFromTheMiddle_VectorFloor(benchmark::State &state)
{
    const ruvo::Json full = ruvo::parseJson(std::string_view(wide(kEraseFrom)));
    const auto &object = full.get_ref<const ruvo::Json::object_t &>();
    std::vector<std::pair<std::string, ruvo::Json>> members(object.begin(), object.end());
    for (auto _ : state) {
        state.PauseTiming();
        auto value = members;
        state.ResumeTiming();
        for (int i = 0; i < kErases; ++i)
            value.erase(value.begin() + std::ptrdiff_t(erasePlace(i, value.size())));
        benchmark::DoNotOptimize(value.size());
        state.PauseTiming();
        value = {};
        state.ResumeTiming();
    }
    state.SetLabel("floor: the same erases from a std::vector of the members");
}

// range(0) members in one object, or records of eight members making the
// same number of bytes, parsed by `parse`.
void BM_Parse(benchmark::State &state, Shape shape, size_t (*parse)(const std::string &), const char *what)
{
    const std::string &wideText = wide(int(state.range(0)));
    const std::string recordsText = shape == Shape::records ? recordList(wideText.size()) : std::string();
    const std::string &text = shape == Shape::records ? recordsText : wideText;
    size_t size = 0;
    for (auto _ : state) {
        size = parse(text);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(text.size()));
    state.counters[shape == Shape::records ? "records" : "members"] = double(size);
    state.SetLabel(std::string(what) + (shape == Shape::records ? ", records of eight members, " : ", ") +
                   std::to_string(text.size() / 1024) + " KB");
}

} // namespace

BENCHMARK_CAPTURE(BM_Parse, WideObject_Json, Shape::wideObject, parsedSize<ruvo::Json>,
                  "the program's Json (ordered, indexed)")
    ->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, WideObject_StdMapJson, Shape::wideObject, parsedSize<nlohmann::json>,
                  "nlohmann::json (std::map)")
    ->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, RecordList_Json, Shape::records, parsedSize<ruvo::Json>, "the program's Json")
    ->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, RecordList_OrderedJson, Shape::records, parsedSize<nlohmann::ordered_json>,
                  "nlohmann::ordered_json")
    ->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, WideObject_OrderedJson, Shape::wideObject, parsedSize<nlohmann::ordered_json>,
                  "nlohmann::ordered_json (searched member by member)")
    ->Arg(10'000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_EraseFromTheMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EraseFromTheMiddle_VectorFloor)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
