// Parse speed of the XML reader against libxml2 (xmlReadMemory) and pugixml
// (load_buffer) on the same bytes: a media server's 10,000-item DIDL-Lite
// result and a device description.
#include "platform/ILib/ILibXML.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string MakeDidl(int aItems)
{
    std::string text =
        "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
        "xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\">\n";
    char item[2048];
    for (int i = 0; i < aItems; ++i) {
        const int album = i / 12;
        snprintf(item, sizeof(item),
                 "<item id=\"64$%X$%X\" parentID=\"64$%X\" restricted=\"1\">"
                 "<dc:title>Track %d &amp; Friends (Live, Disc %d)</dc:title>"
                 "<upnp:class>object.item.audioItem.musicTrack</upnp:class>"
                 "<dc:creator>The Example Orchestra %d</dc:creator>"
                 "<upnp:album>Greatest Recordings Vol. %d</upnp:album>"
                 "<upnp:albumArtURI dlna:profileID=\"JPEG_TN\">"
                 "http://192.168.1.10:8200/AlbumArt/%d-%d.jpg?size=160x160&amp;format=jpeg</upnp:albumArtURI>"
                 "<res size=\"%d\" duration=\"0:%02d:%02d.%03d\" bitrate=\"40000\" sampleFrequency=\"44100\" "
                 "nrAudioChannels=\"2\" protocolInfo=\"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;"
                 "DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000\">"
                 "http://192.168.1.10:8200/MediaItems/%d.mp3?session=0123456789ab</res>"
                 "</item>\n",
                 album, i, album, i, album % 3 + 1, album, album, album, i, 3000000 + i * 7, i % 60,
                 (i * 7) % 60, i % 1000, i);
        text += item;
    }
    text += "</DIDL-Lite>\n";
    return text;
}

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
    static const std::string text = MakeDidl(10000);
    return text;
}

const std::string& Description()
{
    static const std::string text = MakeDescription();
    return text;
}

int CountOurElements(const std::string& aText)
{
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
    if (!document.load_buffer(aText.data(), aText.size()) || CountPugiElements(document) != CountOurElements(aText)) {
        fprintf(stderr, "element counts differ\n");
        abort();
    }
}

void SetRate(benchmark::State& aState, size_t aBytes)
{
    aState.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(aBytes) * static_cast<double>(aState.iterations()) / 1e6,
                           benchmark::Counter::kIsRate);
    aState.counters["bytes"] = static_cast<double>(aBytes);
}

void Ours(benchmark::State& aState, const std::string& aText)
{
    CheckSameTree(aText);
    std::vector<char> bytes(aText.begin(), aText.end());
    for (auto _ : aState) {
        ILibXMLNode* list = ILibParseXML(bytes.data(), 0, static_cast<int>(bytes.size()));
        benchmark::DoNotOptimize(ILibProcessXMLNodeList(list));
        ILibDestructXMLNodeList(list);
    }
    SetRate(aState, aText.size());
}

void LibXml2(benchmark::State& aState, const std::string& aText)
{
    for (auto _ : aState) {
        xmlDocPtr document = xmlReadMemory(aText.data(), static_cast<int>(aText.size()), "bench.xml", nullptr, 0);
        if (document == nullptr)
            aState.SkipWithError("libxml2 refused the document");
        benchmark::DoNotOptimize(document);
        xmlFreeDoc(document);
    }
    SetRate(aState, aText.size());
}

void Pugixml(benchmark::State& aState, const std::string& aText)
{
    for (auto _ : aState) {
        pugi::xml_document document;
        pugi::xml_parse_result result = document.load_buffer(aText.data(), aText.size());
        if (!result)
            aState.SkipWithError("pugixml refused the document");
        benchmark::DoNotOptimize(document);
    }
    SetRate(aState, aText.size());
}

void BM_Didl_Ours(benchmark::State& aState) { Ours(aState, Didl()); }
void BM_Didl_LibXml2(benchmark::State& aState) { LibXml2(aState, Didl()); }
void BM_Didl_Pugixml(benchmark::State& aState) { Pugixml(aState, Didl()); }
void BM_Description_Ours(benchmark::State& aState) { Ours(aState, Description()); }
void BM_Description_LibXml2(benchmark::State& aState) { LibXml2(aState, Description()); }
void BM_Description_Pugixml(benchmark::State& aState) { Pugixml(aState, Description()); }

} // namespace

BENCHMARK(BM_Didl_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Didl_LibXml2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Didl_Pugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Description_Ours);
BENCHMARK(BM_Description_LibXml2);
BENCHMARK(BM_Description_Pugixml);

BENCHMARK_MAIN();
