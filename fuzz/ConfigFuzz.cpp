// Feeds configuration files (a read-only and a read-write copy, split at the
// first "\n--RW--\n") to the INI reader and to the fetching of the protocol
// components' configuration records, then writes the read-write copy back
// and reads it again.
#include "platform/ILib/ILibWebClient.h"
#include "platform/ILib/ILibWebServer.h"
#include "platform/UPnPUtil/UPnPConfig.h"
#include "platform/zoLog/zoConfigFile.h"
#include "platform/zoLog/zoLog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Read enumerates the keys of these sections. The names from "ControlPoint" on are also the ones
// it hands to the configuration fetchers.
const char* const kSections[] = {"", "upnp", "ControlPoint", "WebClient", "WebServer", "SSDP", "NOSSDP"};

struct Dirs {
    std::string mReadOnly, mReadWrite;
    Dirs()
    {
        zoLog_SetLevel(0);
        char ro[] = "/tmp/ondex-fuzz-ro-XXXXXX";
        char rw[] = "/tmp/ondex-fuzz-rw-XXXXXX";
        // mkdtemp replaces the X's in place, so both templates must be writable arrays, and their
        // final names exist only after this line.
        if (mkdtemp(ro) == nullptr || mkdtemp(rw) == nullptr)
            abort();
        mReadOnly = ro;
        mReadWrite = rw;
    }
};

void Write(const std::string& aPath, const std::string& aText)
{
    // "wb" truncates, so nothing of a longer earlier input stays in the file, and bytes are
    // written untranslated.
    FILE* f = fopen(aPath.c_str(), "wb");
    if (f == nullptr)
        abort();
    fwrite(aText.data(), 1, aText.size(), f);
    fclose(f);
}

void Read(zoConfigFile_t* aFile)
{
    for (const char* section : kSections) {
        for (int merged = 0; merged < 2; ++merged) {
            // The count and the names must be asked for with the same merged flag, since the index
            // runs over that listing.
            uint32_t count = zoConfigFile_GetKeyCount(aFile, section, merged != 0);
            for (uint32_t i = 0; i < count && i < 256; ++i) {
                const char* key = zoConfigFile_GetKeyName(aFile, section, i, merged != 0);
                if (key == nullptr)
                    abort(); // every counted key has a name
                // The same text is read as a string, as numbers and as a flag, whatever it holds;
                // the results are dropped because only surviving the conversion matters.
                zoConfigFile_GetString(aFile, section, key, nullptr);
                zoConfigFile_GetUInt32(aFile, section, key, 7);
                zoConfigFile_GetInt32(aFile, section, key, -7);
                zoConfigFile_OptionIsSet(aFile, section, key, true);
            }
        }
    }
    UPnPControlPointConfig cp;
    UPnPConfig_FetchControlPointConfig(&cp, aFile, "ControlPoint", nullptr, nullptr);
    UPnPConfig_FreeControlPointConfig(&cp);
    UPnPSSDPConfig ssdp;
    UPnPConfig_FetchSSDPConfig(&ssdp, aFile, "SSDP", nullptr);
    UPnPConfig_FreeSSDPConfig(&ssdp);
    UPnPNoSSDPConfig manual;
    UPnPConfig_FetchNoSSDPConfig(&manual, aFile, "NOSSDP", nullptr);
    ILibWebClient_Config client;
    UPnPConfig_FetchWebClientConfig(&client, aFile, "WebClient", nullptr);
    ILibWebServer_Config server;
    UPnPConfig_FetchWebServerConfig(&server, aFile, "WebServer", nullptr, nullptr, nullptr, 0);
    UPnPConfig_FreeWebServerConfig(&server);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so the directories are made once per process and each input overwrites the same two
    // files.
    static Dirs dirs;
    std::string input(reinterpret_cast<const char*>(data), size);
    static const std::string kSeparator = "\n--RW--\n";
    // For "a=1\n--RW--\nb=2" split is 3 and the separator is 8 long, so the read-only file gets
    // "a=1" and the read-write file starts at 11 with "b=2". Without a separator the whole input
    // is read-only and the other file is empty.
    size_t split = input.find(kSeparator);
    Write(dirs.mReadOnly + "/Fuzz.ini", input.substr(0, split));
    Write(dirs.mReadWrite + "/Fuzz.ini",
          split == std::string::npos ? std::string() : input.substr(split + kSeparator.size()));
    zoConfigFile_t* file = zoConfigFile_Open(dirs.mReadOnly.c_str(), dirs.mReadWrite.c_str(), "Fuzz.ini");
    Read(file);
    // A value set and saved reads back (one input in sixteen: saving syncs to disk).
    std::string value = input.substr(0, std::min<size_t>(input.size(), 24));
    // The value passed ends at its first zero byte, so it can be shorter than 24. A refused set
    // skips the save and the reopening.
    if (size % 16 == 0 && zoConfigFile_SetString(file, "WebServer", "Port", value.c_str()) == 0 && zoConfigFile_Save(file) == 0) {
        // Closing first makes the next read come from the saved file, not from memory; reassigning
        // file leaves one handle for the final close.
        zoConfigFile_Close(file);
        file = zoConfigFile_Open(dirs.mReadOnly.c_str(), dirs.mReadWrite.c_str(), "Fuzz.ini");
        const char* back = zoConfigFile_GetString(file, "WebServer", "Port", nullptr);
        if (back == nullptr)
            abort();
        Read(file);
    }
    zoConfigFile_Close(file);
    return 0;
}
