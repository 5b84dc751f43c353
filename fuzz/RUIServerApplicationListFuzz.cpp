// Parses arbitrary bytes as a remote-UI server's UI listing and walks every
// record the way a host reads them.
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServerApplicationList.h"
#include "platform/zo/zoURI.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Aborts when the text has a zero byte inside its length: with length 5 and a zero byte at index
// 2, strlen gives 2. Readers going through c_str() would lose the tail.
void CheckText(const zoCString& aText)
{
    if (strlen(aText.c_str()) != aText.length())
        abort();
}

// Takes a record the list has already accepted, so an empty name or an exceeded limit is a failure
// of the parser and not of the input.
void WalkProtocol(const RUIServerApplicationProtocolInfo* aProtocol)
{
    if (aProtocol->mShortName.IsEmpty() || zoArray_GetCount(aProtocol->mURIs) > kRUIServerListing_MaxURIs ||
        zoArray_GetCount(aProtocol->mProfiles) > kRUIServerListing_MaxProfileLists)
        abort();
    CheckText(aProtocol->mProtocolInfo);
    for (uint32_t i = 0; i < zoArray_GetCount(aProtocol->mURIs); ++i) {
        zoURI* uri = static_cast<zoURI*>(zoArray_At(aProtocol->mURIs, i));
        if (zoURI_GetScheme(uri) == nullptr)
            abort();
        // The cast matters where char is signed: a byte such as 0xC3 would be -61 and pass for a
        // control character.
        for (const char* c = zoURI_GetStr(uri); *c != 0; ++c)
            if (static_cast<unsigned char>(*c) < 0x20)
                abort();
    }
    for (uint32_t i = 0; i < zoArray_GetCount(aProtocol->mProfiles); ++i) {
        auto* profile = static_cast<RUIServerApplicationProfileInfo*>(zoArray_At(aProtocol->mProfiles, i));
        if (profile->mName.IsEmpty() || zoArray_GetCount(profile->mAVProfiles) > kRUIServerListing_MaxAVProfiles)
            abort();
        // A stored name must lead to a record through the lookup; the test asks for a hit, not for
        // this same record.
        if (aProtocol->GetRUIServerApplicationProfileInfo(profile->mName.c_str()) == nullptr)
            abort();
        for (uint32_t j = 0; j < zoArray_GetCount(profile->mAVProfiles); ++j) {
            auto* av = static_cast<RUIServerApplicationAVProfileInfo*>(zoArray_At(profile->mAVProfiles, j));
            if (av->mKind != 1 && av->mKind != 2)
                abort();
            CheckText(av->mName);
            CheckText(av->mType);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    char* text = static_cast<char*>(malloc(aSize + 1));
    memcpy(text, aData, aSize);
    text[aSize] = '\0';
    // The listing arrives as a plain pointer, so it ends at the first zero byte of the input.
    RUIServerApplicationList list(text, "http://192.168.1.20:8080/description.xml");
    // The text goes before the walk, so a record still pointing into it would read freed memory,
    // which a memory checker reports.
    free(text);
    if (zoArray_GetCount(list.mApplications) > kRUIServerListing_MaxApplications)
        abort();
    for (uint32_t i = 0; i < zoArray_GetCount(list.mApplications); ++i) {
        auto* app = static_cast<RUIServerApplication*>(zoArray_At(list.mApplications, i));
        if (!app->mValid || app->mUIID.IsEmpty() || app->mName.IsEmpty() || zoArray_GetCount(app->mProtocols) == 0 ||
            zoArray_GetCount(app->mProtocols) > kRUIServerListing_MaxProtocols)
            abort();
        CheckText(app->mDescription);
        unsigned long width = 0;
        unsigned long height = 0;
        app->GetIconURL(1 | 4, &width, &height);
        // This call passes no place for the sizes, which GetIconURL has to accept.
        app->GetIconURL(2 | 8, nullptr, nullptr);
        for (uint32_t p = 0; p < zoArray_GetCount(app->mProtocols); ++p) {
            auto* protocol = static_cast<RUIServerApplicationProtocolInfo*>(zoArray_At(app->mProtocols, p));
            WalkProtocol(protocol);
            if (app->GetRUIServerApplicationProtocolInfo(protocol->mShortName.c_str()) == nullptr)
                abort();
        }
    }
    return 0;
}
