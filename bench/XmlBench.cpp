// Reading and writing a project-sized document: 16 banks of 9 cells, each
// cell with a long text, about 2 MB as saved. Our reader parses the saved
// bytes (decoding included), the printer writes the tree (encoding included);
// expat parses the same bytes for comparison. After the table the run prints
// our parse and our print against expat's parse, and print against parse
// (the goal: print no slower than parse), and the attribute and nesting rows'
// ratios.
#include "core/text/StringService.h"
#include "core/files/WXVexFile.h"
#include "core/xml/XmlDocument.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<XmlDocument> MakeProject()
{
    auto doc = std::make_unique<XmlDocument>();
    auto* root = new XmlElement(L"PAVO");
    root->SetAttribute(L"PATH", L"/home/vj/shows/set1.pavo");
    root->SetAttribute(L"VERSION", L"1.5");
    doc->LinkEndChild(root);
    auto* project = new XmlElement(L"PROJECT");
    root->LinkEndChild(project);
    std::wstring text;
    while (text.size() < 4650)
        text += L"Lyrics & cues for the \"drop\" <loud> part, bar ";
    for (int b = 0; b < 16; ++b) {
        auto* bank = new XmlElement(L"BANK");
        project->LinkEndChild(bank);
        for (int c = 0; c < 9; ++c) {
            auto* cell = new XmlElement(L"CELL");
            bank->LinkEndChild(cell);
            auto* source = new XmlElement(L"Source");
            source->SetAttribute(L"PATH", L"bin:media/clips/loop" + std::to_wstring(b * 9 + c) + L".avi");
            cell->LinkEndChild(source);
            auto* effect = new XmlElement(L"Effect");
            effect->SetAttribute(L"NAME", L"Contrast");
            cell->LinkEndChild(effect);
            auto* params = new XmlElement(L"Params");
            params->SetAttribute(L"PLAYMODE", 1);
            params->SetAttribute(L"BLENDINGMODE", 0);
            params->SetAttribute(L"MASKINGMODE", 2);
            params->SetDoubleAttribute(L"MASKCENTER", 0.5);
            params->SetDoubleAttribute(L"MASKWIDTH", 0.25);
            params->SetDoubleAttribute(L"MASKSMOOTH", 0.1);
            params->SetDoubleAttribute(L"FXPARAM1", 0.75);
            params->SetDoubleAttribute(L"FXPARAM2", 0.125);
            params->SetAttribute(L"TEXT", text + std::to_wstring(c));
            params->SetDoubleAttribute(L"STARTFRAME", 0.0);
            params->SetDoubleAttribute(L"ENDFRAME", 1.0);
            cell->LinkEndChild(params);
        }
    }
    return doc;
}

// The document as SaveFile writes it: the mark, then UTF-16LE.
std::vector<char> Saved(const XmlDocument& doc)
{
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* stream = open_memstream(&buffer, &length);
    {
        WXVexFile file(stream);
        file.Write("\xFF\xFE", 2, 1);
        doc.Print(&file, 0);
    }
    std::vector<char> bytes(buffer, buffer + length);
    std::free(buffer);
    return bytes;
}

struct Setup {
    Setup()
    {
        StringService::Install(new W32StringService);
        bytes = Saved(*MakeProject());
    }
    std::vector<char> bytes;
};

const Setup& Shared()
{
    static const Setup setup;
    return setup;
}

void BM_XmlParse(benchmark::State& state)
{
    const std::vector<char>& bytes = Shared().bytes;
    for (auto _ : state) {
        std::FILE* stream = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
        WXVexFile file(stream);
        std::wstring text;
        file.ReadAll(text);
        XmlDocument doc;
        doc.Parse(text.c_str());
        if (doc.Error())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.FirstChild());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["document_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_XmlParse)->Unit(benchmark::kMillisecond);

void BM_XmlPrint(benchmark::State& state)
{
    const std::size_t size = Shared().bytes.size();
    const auto doc = MakeProject();
    for (auto _ : state) {
        WXVexFile file(std::fopen("/dev/null", "wb"));
        doc->Print(&file, 0);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_XmlPrint)->Unit(benchmark::kMillisecond);

void BM_ExpatParse(benchmark::State& state)
{
    const std::vector<char>& bytes = Shared().bytes;
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        long elements = 0;
        XML_SetUserData(parser, &elements);
        XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char**) {
            ++*static_cast<long*>(data);
        });
        if (XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) != XML_STATUS_OK)
            state.SkipWithError(XML_ErrorString(XML_GetErrorCode(parser)));
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ExpatParse)->Unit(benchmark::kMillisecond);

// One element with `count` attributes, built once per count for the whole
// run: rebuilding it at every call of the benchmark left the heap in a
// different state before each timed loop.
const std::wstring& AttributesText(int count)
{
    static std::map<int, std::wstring> texts;
    std::wstring& text = texts[count];
    if (text.empty()) {
        text = L"<PROJECT";
        for (int i = 0; i < count; ++i) {
            const std::wstring number = std::to_wstring(i);
            text.append(L" a").append(number).append(L"='").append(number).append(L"'");
        }
        text += L"/>";
    }
    return text;
}

// One element with N attributes: a repeated name is looked for at each new
// attribute, so the time must grow with N, not N squared.
void BM_XmlParseAttributes(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const std::wstring& text = AttributesText(count);
    for (auto _ : state) {
        XmlDocument doc;
        doc.Parse(text.c_str());
        if (doc.Error())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.FirstChild());
    }
    state.counters["attributes"] = count;
}
// The ratio of the two rows is read from the median processor time of nine
// repetitions: on a shared machine a single run of either row may be slowed
// by neighbours.
BENCHMARK(BM_XmlParseAttributes)
    ->Arg(10000)
    ->Arg(100000)
    ->Repetitions(9)
    ->DisplayAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// 100,000 elements of one attribute each inside N nested elements, read and
// written again (the settings store's round): the time must not grow with N.
void BM_XmlNestedRoundTrip(benchmark::State& state)
{
    const auto depth = static_cast<int>(state.range(0));
    std::wstring text;
    for (int i = 0; i < depth; ++i)
        text += L"<LEVEL>";
    for (int i = 0; i < 100000; ++i)
        text += L"<ENTRY KEY='" + std::to_wstring(i) + L"'/>";
    for (int i = 0; i < depth; ++i)
        text += L"</LEVEL>";
    for (auto _ : state) {
        XmlDocument doc;
        doc.Parse(text.c_str());
        if (doc.Error())
            state.SkipWithError("parse failed");
        WXVexFile file(std::fopen("/dev/null", "wb"));
        doc.Print(&file, 0);
    }
    state.counters["depth"] = depth;
}
BENCHMARK(BM_XmlNestedRoundTrip)->Arg(1)->Arg(250)->Unit(benchmark::kMillisecond);

// The usual table, keeping each benchmark's time per iteration and the median
// processor time of repeated ones.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            else if (run.aggregate_name == "median")
                medianCpuTimes[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::map<std::string, double> medianCpuTimes;
};

} // namespace

int main(int argc, char** argv)
{
    // The allocator keeps what a parse freed instead of giving it back to the
    // system: otherwise a document past its trim threshold (the 100 k row, not
    // the 10 k one) pays a page fault for every page at every iteration, and
    // the attribute rows would compare page faults instead of reading.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // Repetitions of the rows take turns, so that a spell of load on the
    // machine falls on both attribute rows rather than on one of them. Given
    // first, so that the command line can turn it off.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.times;
    const auto parse = t.find("BM_XmlParse"), print = t.find("BM_XmlPrint"), expat = t.find("BM_ExpatParse");
    if (parse != t.end() && print != t.end() && expat != t.end() && expat->second > 0.0 && parse->second > 0.0) {
        std::printf("parse / expat parse: %.2f\n", parse->second / expat->second);
        std::printf("print / expat parse: %.2f\n", print->second / expat->second);
        std::printf("print / parse:       %.2f (goal: at most 1)\n", print->second / parse->second);
    }
    const auto& m = reporter.medianCpuTimes;
    const auto small = m.find("BM_XmlParseAttributes/10000"), large = m.find("BM_XmlParseAttributes/100000");
    if (small != m.end() && large != m.end() && small->second > 0.0)
        std::printf("100 k / 10 k attributes: %.1f (goal: close to 10)\n", large->second / small->second);
    const auto flat = t.find("BM_XmlNestedRoundTrip/1"), deep = t.find("BM_XmlNestedRoundTrip/250");
    if (flat != t.end() && deep != t.end() && flat->second > 0.0)
        std::printf("250 / 1 levels of nesting: %.1f (goal: close to 1)\n", deep->second / flat->second);
    benchmark::Shutdown();
    return 0;
}
