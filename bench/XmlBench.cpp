// Parse speed of the XML reader against libxml2 (xmlReadMemory) and pugixml
// (load_buffer) on the same bytes: a media server's 10,000-item DIDL-Lite
// result and a device description. Each parser runs twice: with glibc's
// default heap ("Default") and with a heap kept between rounds ("KeptHeap",
// as a long-running control point's heap has it warm; bench/HeapModes.h). The
// "Read" variants also fetch every item's title, res text and protocolInfo
// through each parser's own API.
#include "platform/ILib/ILibXML.h"
#include "platform/zoLog/zoMemory.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/DidlDocument.h"
#include "bench/HeapModes.h"
#include <vector>

namespace {

// Builds a description of 60 elements: 18 from the fixed head with iconList, 4 icons and 3
// services of 6 each, and serviceList. Pieces are formatted into fixed buffers, and snprintf cuts
// a longer text silently, closing tags included, so a longer template may need a larger buffer.
std::string MakeDescription()
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<root xmlns=\"urn:schemas-upnp-org:device-1-0\" xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">\r\n"
        "  <specVersion>\r\n    <major>1</major>\r\n    <minor>0</minor>\r\n  </specVersion>\r\n"
        "  <device>\r\n"
        "    <deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>\r\n"
        "    <friendlyName>NAS: media &amp; music</friendlyName>\r\n"
        "    <manufacturer>Example Storage Inc.</manufacturer>\r\n"
        "    <manufacturerURL>http://www.example.com/</manufacturerURL>\r\n"
        "    <modelDescription>Network attached storage</modelDescription>\r\n"
        "    <modelName>ExampleNAS</modelName>\r\n    <modelNumber>2.4</modelNumber>\r\n"
        "    <serialNumber>00000012</serialNumber>\r\n"
        "    <UDN>uuid:4d696e69-444c-164e-9d41-b827eb0a1b2c</UDN>\r\n"
        "    <dlna:X_DLNADOC>DMS-1.50</dlna:X_DLNADOC>\r\n"
        "    <presentationURL>/</presentationURL>\r\n"
        "    <iconList>\r\n";
    const char* icons[] = {"image/png", "image/jpeg"};
    for (int i = 0; i < 4; ++i) {
        char icon[512];
        snprintf(icon, sizeof(icon),
                 "      <icon>\r\n        <mimetype>%s</mimetype>\r\n        <width>%d</width>\r\n"
                 "        <height>%d</height>\r\n        <depth>24</depth>\r\n        <url>/icons/%d.%s</url>\r\n"
                 "      </icon>\r\n",
                 icons[i % 2], i < 2 ? 48 : 120, i < 2 ? 48 : 120, i, i % 2 ? "jpg" : "png");
        text += icon;
    }
    text += "    </iconList>\r\n    <serviceList>\r\n";
    const char* services[][2] = {{"urn:schemas-upnp-org:service:ContentDirectory:1", "ContentDir"},
                                 {"urn:schemas-upnp-org:service:ConnectionManager:1", "ConnectionMgr"},
                                 {"urn:microsoft.com:service:X_MS_MediaReceiverRegistrar:1", "X_MS_MediaReceiverRegistrar"}};
    for (const auto& service : services) {
        char entry[1024];
        snprintf(entry, sizeof(entry),
                 "      <service>\r\n        <serviceType>%s</serviceType>\r\n"
                 "        <serviceId>urn:upnp-org:serviceId:%s</serviceId>\r\n"
                 "        <controlURL>/ctl/%s</controlURL>\r\n        <eventSubURL>/evt/%s</eventSubURL>\r\n"
                 "        <SCPDURL>/%s.xml</SCPDURL>\r\n      </service>\r\n",
                 service[0], service[1], service[1], service[1], service[1]);
        text += entry;
    }
    text += "    </serviceList>\r\n  </device>\r\n</root>\r\n";
    return text;
}

const std::string& Didl()
{
    // Built on the first call and kept for the process, so every parser gets the same bytes. The
    // benchmarks pass it as an argument, which makes the text before their timed loop starts.
    static const std::string text = MakeDidl(10000);
    return text;
}

const std::string& Description()
{
    static const std::string text = MakeDescription();
    return text;
}

// Counts the nodes marked as start tags in the flat list that Next links. A text that does not
// parse gives -1, which no count from CountPugiElements can equal, so CheckSameTree treats it as a
// difference.
int CountOurElements(const std::string& aText)
{
    // A copy, because the parser takes a writable char pointer and aText is const.
    std::vector<char> bytes(aText.begin(), aText.end());
    ILibXMLNode* list = ILibParseXML(bytes.data(), 0, static_cast<int>(bytes.size()));
    if (list == nullptr || ILibProcessXMLNodeList(list) != 0)
        return -1;
    int count = 0;
    for (ILibXMLNode* node = list; node != nullptr; node = node->Next)
        count += node->StartTag ? 1 : 0;
    ILibDestructXMLNodeList(list);
    return count;
}

// Counts the elements below aNode, not aNode itself; given the document, it therefore includes the
// root. For <a><b>x</b><c/></a> that is 1 for a plus 1 each for b and c, 3 in all, the text being
// skipped. It recurses once per level of nesting.
int CountPugiElements(pugi::xml_node aNode)
{
    int count = 0;
    for (pugi::xml_node child = aNode.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            count += 1 + CountPugiElements(child);
    }
    return count;
}

// All three parsers must see the same elements, or the comparison is void.
void CheckSameTree(const std::string& aText)
{
    pugi::xml_document document;
    // Compares the number of elements in pugixml's tree and ours, not their names, order or texts.
    if (!document.load_buffer(aText.data(), aText.size()) || CountPugiElements(document) != CountOurElements(aText)) {
        fprintf(stderr, "element counts differ\n");
        abort();
    }
}

void SetRate(benchmark::State& aState, size_t aBytes)
{
    // kIsRate divides the value by the measured time, so this is the total over all iterations:
    // 5,000,000 bytes parsed 100 times are 500 MB, and over 2 s that shows as 250. A megabyte is
    // 10^6 bytes here.
    aState.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(aBytes) * static_cast<double>(aState.iterations()) / 1e6,
                           benchmark::Counter::kIsRate);
    aState.counters["bytes"] = static_cast<double>(aBytes);
}

// What the read variants fetch from every item.
struct ItemTexts {
    size_t mBytes = 0;
    int mItems = 0;
    void Add(const char* aTitle, size_t aTitleLength, const char* aRes, size_t aResLength, const char* aInfo,
             size_t aInfoLength)
    {
        // The pointers are handed to DoNotOptimize so that the compiler cannot drop the lookups
        // whose results nothing else uses.
        benchmark::DoNotOptimize(aTitle);
        benchmark::DoNotOptimize(aRes);
        benchmark::DoNotOptimize(aInfo);
        mBytes += aTitleLength + aResLength + aInfoLength;
        ++mItems;
    }
};

// Texts read into buffers kept from item to item: no allocation per read.
struct OurScratch {
    std::string mTitle, mRes, mInfo;

    // Sizes the buffer by the length of the inner XML plus one byte for a terminator, then cuts it
    // to the length actually written. An inner XML of 9 bytes gets 10 bytes first. Shrinking a
    // std::string keeps its capacity, so later texts that are no longer reuse the memory.
    static size_t ReadText(ILibXMLNode* aNode, std::string& aOut)
    {
        char* inner = nullptr;
        aOut.resize((size_t)ILibReadInnerXML(aNode, &inner) + 1);
        aOut.resize((size_t)ILibXMLNode_ReadStringInto(aNode, &aOut[0]));
        return aOut.size();
    }
    static size_t ReadAttribute(ILibXMLNode* aNode, const char* aName, std::string& aOut)
    {
        // Cleared when the attribute cannot be read, or the value of an earlier item would be
        // counted for this one.
        if (!ILibXMLNode_ReadAttributeInto(aNode, aName, aOut))
            aOut.clear();
        return aOut.size();
    }
};

// Walks the children of the list's first node and, in each item, takes the first title and the
// first res. ILibXMLNode_Is answers 0 for a match, like strcmp, so "!= 0" skips a node. Peer leads
// to the next sibling, whereas Next in CountOurElements goes through all nodes.
void ReadOurs(ILibXMLNode* aList, ItemTexts& aTexts, OurScratch& aScratch)
{
    ILibXMLNode* didl = aList;
    for (ILibXMLNode* item = ILibXMLNode_FirstChild(didl); item != nullptr; item = item->Peer) {
        if (ILibXMLNode_Is(item, "item") != 0)
            continue;
        bool title = false;
        bool res = false;
        for (ILibXMLNode* child = ILibXMLNode_FirstChild(item); child != nullptr; child = child->Peer) {
            if (!title && ILibXMLNode_Is(child, "title") == 0) {
                OurScratch::ReadText(child, aScratch.mTitle);
                title = true;
            } else if (!res && ILibXMLNode_Is(child, "res") == 0) {
                OurScratch::ReadText(child, aScratch.mRes);
                OurScratch::ReadAttribute(child, "protocolInfo", aScratch.mInfo);
                res = true;
            }
        }
        aTexts.Add(aScratch.mTitle.c_str(), aScratch.mTitle.size(), aScratch.mRes.c_str(), aScratch.mRes.size(),
                   aScratch.mInfo.c_str(), aScratch.mInfo.size());
    }
}

void Ours(benchmark::State& aState, const std::string& aText, bool aRead)
{
    // Done ahead of the loop, so it is not timed. It aborts if these bytes do not parse, which is
    // why the loop does not test the results of its own calls.
    CheckSameTree(aText);
    std::vector<char> bytes(aText.begin(), aText.end());
    ItemTexts texts;
    OurScratch scratch;
    for (auto _ : aState) {
        ILibXMLNode* list = ILibParseXML(bytes.data(), 0, static_cast<int>(bytes.size()));
        benchmark::DoNotOptimize(ILibProcessXMLNodeList(list));
        if (aRead)
            ReadOurs(list, texts, scratch);
        // Freeing the tree is part of the timed round, as it is for the other two parsers.
        ILibDestructXMLNodeList(list);
    }
    SetRate(aState, aText.size());
    // texts adds up over all rounds, so dividing by the iterations gives the items per round. That
    // should be the same number for each parser on the same document.
    if (aRead)
        aState.counters["items"] = texts.mItems / static_cast<double>(aState.iterations());
}

// Gives the first text child's content, or null if there is none. It points into the tree without
// a copy, so it must not be freed and is valid only until xmlFreeDoc.
const xmlChar* Content(xmlNode* aNode)
{
    for (xmlNode* c = aNode->children; c != nullptr; c = c->next)
        if (c->type == XML_TEXT_NODE)
            return c->content;
    return nullptr;
}

void LibXml2(benchmark::State& aState, const std::string& aText, bool aRead)
{
    ItemTexts texts;
    for (auto _ : aState) {
        xmlDocPtr document = xmlReadMemory(aText.data(), static_cast<int>(aText.size()), "bench.xml", nullptr, 0);
        // SkipWithError does not leave the function: the rest of this round still runs, hence the
        // second null test before the tree is read. xmlFreeDoc accepts null.
        if (document == nullptr)
            aState.SkipWithError("libxml2 refused the document");
        benchmark::DoNotOptimize(document);
        if (aRead && document != nullptr) {
            for (xmlNode* item = xmlDocGetRootElement(document)->children; item != nullptr; item = item->next) {
                // Whitespace between elements forms text nodes in this tree, so the type is tested
                // first. libxml2 keeps the prefix apart from the name, so dc:title is found below
                // as "title".
                if (item->type != XML_ELEMENT_NODE || strcmp((const char*)item->name, "item") != 0)
                    continue;
                const xmlChar* title = nullptr;
                const xmlChar* res = nullptr;
                const xmlChar* info = nullptr;
                for (xmlNode* c = item->children; c != nullptr; c = c->next) {
                    if (c->type != XML_ELEMENT_NODE)
                        continue;
                    if (title == nullptr && strcmp((const char*)c->name, "title") == 0)
                        title = Content(c);
                    else if (res == nullptr && strcmp((const char*)c->name, "res") == 0) {
                        res = Content(c);
                        xmlAttr* attribute = xmlHasProp(c, (const xmlChar*)"protocolInfo");
                        // An attribute's value is held in a child text node; an empty value may
                        // have no child, and info is then null and counted with length 0.
                        info = attribute != nullptr && attribute->children != nullptr ? attribute->children->content
                                                                                       : nullptr;
                    }
                }
                texts.Add((const char*)title, title ? strlen((const char*)title) : 0, (const char*)res,
                          res ? strlen((const char*)res) : 0, (const char*)info, info ? strlen((const char*)info) : 0);
            }
        }
        xmlFreeDoc(document);
    }
    SetRate(aState, aText.size());
    if (aRead)
        aState.counters["items"] = texts.mItems / static_cast<double>(aState.iterations());
}

void Pugixml(benchmark::State& aState, const std::string& aText, bool aRead)
{
    ItemTexts texts;
    for (auto _ : aState) {
        // Declared inside the loop so that its destructor frees the tree in every round. The
        // strings read below belong to it and go with it.
        pugi::xml_document document;
        // load_buffer parses a copy of its own, so the shared text stays unchanged for the next
        // round.
        pugi::xml_parse_result result = document.load_buffer(aText.data(), aText.size());
        if (!result)
            aState.SkipWithError("pugixml refused the document");
        benchmark::DoNotOptimize(document);
        if (aRead) {
            for (pugi::xml_node item : document.child("DIDL-Lite").children("item")) {
                pugi::xml_node res = item.child("res");
                // pugixml keeps the prefix in the name, so "dc:title" is asked for in full. A
                // missing child or attribute yields an empty string, not null, so strlen needs no
                // test.
                const char* title = item.child_value("dc:title");
                const char* text = res.child_value();
                const char* info = res.attribute("protocolInfo").value();
                texts.Add(title, strlen(title), text, strlen(text), info, strlen(info));
            }
        }
    }
    SetRate(aState, aText.size());
    if (aRead)
        aState.counters["items"] = texts.mItems / static_cast<double>(aState.iterations());
}

// One benchmark per document, reading, parser and heap; the heap is the
// process's (see main).
#define XML_BENCH(NAME, PARSER, TEXT, READ)                                                                  \
    void BM_##NAME##_##PARSER##_Default(benchmark::State& aState) { PARSER(aState, TEXT(), READ); }        \
    void BM_##NAME##_##PARSER##_KeptHeap(benchmark::State& aState) { PARSER(aState, TEXT(), READ); }       \
    BENCHMARK(BM_##NAME##_##PARSER##_Default)->Unit(benchmark::kMicrosecond);                              \
    BENCHMARK(BM_##NAME##_##PARSER##_KeptHeap)->Unit(benchmark::kMicrosecond)

// Each line defines and registers two benchmarks with the same body, here BM_Didl_Ours_Default and
// BM_Didl_Ours_KeptHeap; the nine lines make 18. TEXT is the name of a function, which the macro
// calls.
XML_BENCH(Didl, Ours, Didl, false);
XML_BENCH(Didl, LibXml2, Didl, false);
XML_BENCH(Didl, Pugixml, Didl, false);
XML_BENCH(DidlRead, Ours, Didl, true);
XML_BENCH(DidlRead, LibXml2, Didl, true);
XML_BENCH(DidlRead, Pugixml, Didl, true);
// Without reading variants: the reading code looks for items with a title and a res, and a device
// description has none.
XML_BENCH(Description, Ours, Description, false);
XML_BENCH(Description, LibXml2, Description, false);
XML_BENCH(Description, Pugixml, Description, false);

} // namespace

int main(int argc, char** argv)
{
    // The two variants of a benchmark run identical code, so the heap they are run with is the
    // only thing that sets their figures apart.
    return RunDefaultThenKeptHeap(argc, argv);
}
