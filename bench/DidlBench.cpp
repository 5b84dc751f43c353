// DIDL-Lite text to content records as a browse result is read: the XML
// reader, then UPnPDIDL_Parse per object into entry and resource packed data.
// Side by side on the same bytes: the XML reader alone and pugixml's
// load_buffer. Each runs with glibc's default heap and with a heap kept
// between rounds (bench/HeapModes.h).
#include "platform/ILib/ILibXML.h"
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "platform/zo/zoPackedData.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/DidlDocument.h"
#include "bench/HeapModes.h"
#include <strings.h>
#include <vector>

namespace {

// Builds the document on the first call and hands out the same string afterwards, so every
// benchmark here reads identical bytes. The 10000 must agree with the record count that Records_
// checks.
const std::string& Didl()
{
    static const std::string text = MakeDidl(10000);
    return text;
}

const char* const kBaseURL = "http://192.168.1.10:8200/rootDesc.xml";

// The two vectors run in step: index i in both belongs to the same object. Clear frees the packed
// data through its own free function and empties the vectors but leaves their capacity, so later
// rounds do not grow them again.
struct Records {
    std::vector<zoPackedData_t*> mEntries;
    std::vector<zoPackedData_t*> mResources;
    void Clear()
    {
        for (zoPackedData_t* d : mEntries)
            zoPackedData_Free(d);
        for (zoPackedData_t* d : mResources)
            zoPackedData_Free(d);
        mEntries.clear();
        mResources.clear();
    }
};

// The walk of a browse result: objects are read, their children passed over.
bool ReadRecords(std::vector<char>& aBytes, Records& aRecords)
{
    // The node list lives only inside this call. It is destroyed on both ways out, so only the
    // packed data in aRecords remains.
    ILibXMLNode* nodes = ILibParseXML(aBytes.data(), 0, (int)aBytes.size());
    if (nodes == nullptr || ILibProcessXMLNodeList(nodes) != 0) {
        ILibDestructXMLNodeList(nodes);
        return false;
    }
    ILibXMLNode* n = nodes;
    std::vector<ILibXMLAttribute> attributes(8); // reused, as the browse answer's reading does
    while (n != nullptr) {
        // The list is flat, with start and end tags as separate nodes; only start tags can open an
        // object.
        if (!n->StartTag) {
            n = n->Next;
            continue;
        }
        // The length test comes first because strncasecmp over 4 characters would also accept a
        // longer name that merely begins with "item".
        bool item = n->NameLength == 4 && strncasecmp(n->Name, "item", 4) == 0;
        bool container = n->NameLength == 9 && strncasecmp(n->Name, "container", 9) == 0;
        if (item || container) {
            zoPackedData_t* entry;
            zoPackedData_t* resources;
            // Both results are stored only when the parse returns 0, which keeps the vectors in
            // step. A refused object is left out, and the lower count shows it.
            if (UPnPDIDL_Parse(kBaseURL, n, ILibGetXMLAttributesIn(n, attributes), item ? 1 : 0, &entry,
                               &resources) == 0) {
                aRecords.mEntries.push_back(entry);
                aRecords.mResources.push_back(resources);
            }
            // Jumps from the object's closing tag to the node after it, so titles and resources
            // inside are not visited. With no closing tag, or nothing behind it, n becomes null
            // and the walk ends.
            n = n->ClosingTag != nullptr && n->ClosingTag->Next != nullptr ? n->ClosingTag->Next : nullptr;
            continue;
        }
        // An element such as the DIDL-Lite root is stepped into, not over; that is how its items
        // are reached.
        n = n->Next;
    }
    ILibDestructXMLNodeList(nodes);
    return true;
}

void SetRate(benchmark::State& aState, size_t aBytes)
{
    // MB means 10^6 bytes, and kIsRate divides by the measured time: 5,000,000 bytes over 20
    // iterations are 100 MB, which in 0.5 s gives 200 MB/s.
    aState.counters["MB/s"] =
        benchmark::Counter((double)aBytes * (double)aState.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void Records_(benchmark::State& aState)
{
    std::vector<char> bytes(Didl().begin(), Didl().end());
    Records records;
    // Record memory: the heap the records of one round hold, and their flat size.
    malloc_trim(0);
    size_t before = mallinfo2().uordblks;
    // This untimed round also proves that the document parses in full, since the timed loop
    // ignores the result of ReadRecords.
    if (!ReadRecords(bytes, records) || records.mEntries.size() != 10000) {
        aState.SkipWithError("the document did not give 10,000 records");
        return;
    }
    size_t heap = mallinfo2().uordblks - before;
    uint64_t flat = 0;
    for (size_t i = 0; i < records.mEntries.size(); ++i)
        flat += zoPackedData_GetMemoryUsage(records.mEntries[i]) + zoPackedData_GetMemoryUsage(records.mResources[i]);
    size_t objects = records.mEntries.size();
    records.Clear();
    for (auto _ : aState) {
        ReadRecords(bytes, records);
        benchmark::DoNotOptimize(records.mEntries.data());
        // Freeing is inside the timed loop, so the rate covers making and releasing the records.
        records.Clear();
    }
    SetRate(aState, bytes.size());
    aState.counters["heap B/object"] = (double)heap / (double)objects;
    aState.counters["flat B/object"] = (double)flat / (double)objects;
    aState.counters["heap B/text B"] = (double)heap / (double)bytes.size();
}

// Same parse, list processing and destruction as in ReadRecords, without the walk and
// UPnPDIDL_Parse; the gap to Records_ is the cost of making records.
void Reader(benchmark::State& aState)
{
    std::vector<char> bytes(Didl().begin(), Didl().end());
    for (auto _ : aState) {
        ILibXMLNode* list = ILibParseXML(bytes.data(), 0, (int)bytes.size());
        benchmark::DoNotOptimize(ILibProcessXMLNodeList(list));
        ILibDestructXMLNodeList(list);
    }
    SetRate(aState, bytes.size());
}

// The document is built and destroyed in each round, so its release is timed as in the other two.
void Pugixml(benchmark::State& aState)
{
    const std::string& text = Didl();
    for (auto _ : aState) {
        pugi::xml_document document;
        if (!document.load_buffer(text.data(), text.size()))
            aState.SkipWithError("pugixml refused the document");
        benchmark::DoNotOptimize(document);
    }
    SetRate(aState, text.size());
}

// The DefaultHeap and KeptHeap functions share their bodies and set no heap mode themselves; main
// leaves the running to RunDefaultThenKeptHeap.
void BM_Records_DefaultHeap(benchmark::State& aState)
{
    Records_(aState);
}
void BM_Reader_DefaultHeap(benchmark::State& aState)
{
    Reader(aState);
}
void BM_Pugixml_DefaultHeap(benchmark::State& aState)
{
    Pugixml(aState);
}
void BM_Records_KeptHeap(benchmark::State& aState)
{
    Records_(aState);
}
void BM_Reader_KeptHeap(benchmark::State& aState)
{
    Reader(aState);
}
void BM_Pugixml_KeptHeap(benchmark::State& aState)
{
    Pugixml(aState);
}

} // namespace

BENCHMARK(BM_Records_DefaultHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reader_DefaultHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml_DefaultHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Records_KeptHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reader_KeptHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml_KeptHeap)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunDefaultThenKeptHeap(argc, argv);
}
