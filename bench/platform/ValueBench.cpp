// Reading JSON bodies up to the largest one the game accepts (16 MiB), in the shapes a broken or
// hostile server might send. Each shape is read at 1, 4 and 16 MiB so the slope shows: time must
// grow in step with the size, whatever the shape.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "net/JsonHelper.h"
#include "net/WordDetail.h"
#include "platform/core/Value.h"

namespace {

constexpr std::size_t MIB = 1024 * 1024;

// Repeats `item` (joined by commas) inside `open`/`close` until the text reaches `bytes`.
std::string Fill(std::size_t bytes, const std::string& open, const std::string& close,
                 const std::function<std::string(std::size_t)>& item) {
    std::string text = open;
    for (std::size_t i = 0; text.size() + close.size() < bytes; ++i) {
        if (i > 0) text += ',';
        text += item(i);
    }
    return text + close;
}

std::string Shape(int shape, std::size_t bytes) {
    switch (shape) {
        case 0:  // one word record with a great many unknown members
            return Fill(bytes, R"({"auth":{"success":true},"data":[{"id":1,"kana":"ねこ",)", "}]}",
                        [](std::size_t i) { return "\"m" + std::to_string(i) + "\":" + std::to_string(i); });
        case 1:  // a great many words
            return Fill(bytes, R"({"auth":{"success":true},"data":[)", "]}", [](std::size_t i) {
                return R"({"id":)" + std::to_string(i) +
                       R"(,"meaning":"cat","kana":"ねこ","kanji":"猫","inPlay":false})";
            });
        case 2:  // a flat array of small numbers
            return Fill(bytes, "[", "]", [](std::size_t i) { return std::to_string(i % 10); });
        case 3:  // nesting up to the limit, over and over
            return Fill(bytes, "[", "]", [](std::size_t) {
                return std::string(kf::Value::MAX_DEPTH - 1, '[') +
                       std::string(kf::Value::MAX_DEPTH - 1, ']');
            });
        case 4:  // nesting far past the limit: refused early
            return std::string(bytes / 2, '[') + std::string(bytes / 2, ']');
        case 6: {  // a flat array cut short: refused only at its very end
            std::string text = Shape(2, bytes);
            text.pop_back();
            return text;
        }
        case 5:  // one long string of kana
        default: {
            std::string text = "[\"";
            while (text.size() + 5 < bytes)
                text += "ね";
            return text + "\"]";
        }
    }
}

const char* SHAPE_NAMES[] = {"one object, many members", "many word records",     "flat array",
                             "nested at the limit",      "nested past the limit", "one long string",
                             "flat array cut short"};

void BM_ParseBody(benchmark::State& state) {
    const int shape = static_cast<int>(state.range(0));
    const std::string text = Shape(shape, static_cast<std::size_t>(state.range(1)) * MIB);
    state.SetLabel(SHAPE_NAMES[shape]);
    for (auto _ : state) {
        std::string error;  // asked for, as the driver asks: a refusal is worded too
        auto v = kf::Value::Parse(text, &error);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(1));
}
BENCHMARK(BM_ParseBody)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1, 4, 16}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The small bodies the game reads all the time: a driver request, a driver answer with a few
// objects and their rectangles, a page of twenty words.
void BM_ParseSmall(benchmark::State& state) {
    std::string text;
    switch (state.range(0)) {
        case 0:
            text = R"({"op":"step","frames":30})";
            state.SetLabel("driver request");
            break;
        case 1:
            text = R"({"ok":true,"objects":[)";
            for (int i = 0; i < 5; ++i) {
                if (i) text += ',';
                text += R"({"name":"Lane)" + std::to_string(i) +
                        R"(","rect":[10,20,120,40],"tags":["a","b"],"text":"ねこ"})";
            }
            text += "]}";
            state.SetLabel("driver answer");
            break;
        default:
            text = R"({"auth":{"success":true},"data":[)";
            for (int i = 0; i < 20; ++i) {
                if (i) text += ',';
                text += R"({"id":)" + std::to_string(i) +
                        R"(,"meaning":"cat","kana":"ねこ","kanji":"猫","inPlay":false})";
            }
            text += "]}";
            state.SetLabel("twenty words");
            break;
    }
    for (auto _ : state) {
        auto v = kf::Value::Parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseSmall)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Writing the same trees back as text, as the driver writes its answers.
void BM_DumpBody(benchmark::State& state) {
    const int shape = static_cast<int>(state.range(0));
    const auto value = kf::Value::Parse(Shape(shape, static_cast<std::size_t>(state.range(1)) * MIB));
    state.SetLabel(SHAPE_NAMES[shape]);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = value->Dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_DumpBody)->ArgsProduct({{0, 1, 2, 3, 5}, {1, 16}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The words body read as the game reads it: records filled by name through JsonHelper.
void BM_ReadWordRecords(benchmark::State& state) {
    const std::string text =
        Shape(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)) * MIB);
    state.SetLabel(SHAPE_NAMES[state.range(0)]);
    for (auto _ : state) {
        auto words = JsonHelper::FromJson<WordDetail>(text);
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadWordRecords)->ArgsProduct({{0, 1}, {1, 16}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
