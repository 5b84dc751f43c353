// Feeds URLs and URL references to the URL splitter and the engine's URL
// resolution, and checks that what they accept is safe to put on a request
// line.
#include "UPnP/ControlPoint/Stack/GenericCP.h"

#include "platform/ILib/ILibUri.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void CheckClean(const char* aText)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(aText); *p != 0; ++p)
        if (*p <= ' ' || *p == 0x7F)
            abort();
}

void Split(const std::string& aURL)
{
    char* host = nullptr;
    char* path = nullptr;
    unsigned short port = 0;
    if (ILibParseUri(aURL.c_str(), &host, &port, &path) == 0) {
        if (host == nullptr || path == nullptr || *host == 0 || port == 0 || path[0] != '/')
            abort();
        CheckClean(host);
        CheckClean(path);
        sockaddr_in address;
        ILibSetIPAddress(&address, host, port);
    } else if (host != nullptr || path != nullptr || port != 0) {
        abort(); // a refused URL leaves no output behind
    }
    zoFree(host);
    zoFree(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A base and a reference, split at the first newline.
    std::string input(reinterpret_cast<const char*>(data), size);
    if (input.find('\0') != std::string::npos)
        input.resize(input.find('\0'));
    size_t split = input.find('\n');
    std::string base = input.substr(0, split);
    std::string reference = split == std::string::npos ? std::string() : input.substr(split + 1);
    Split(base);
    Split(reference);
    if (!base.empty() && base.back() == '/') {
        char* absolute = GenericCP_MakeAbsoluteURL(base.c_str(), reference.c_str(), (int)reference.size());
        if (absolute != nullptr) {
            Split(absolute);
            zoFree(absolute);
        }
    }
    return 0;
}
