// Reads arbitrary bytes as a ContentDirectory FeatureList document into a
// server's feature table, as each Feature's content of every kind, and as the
// ServiceManagerInfo event of a media server.
#include "FuzzDevice.h"
#include "UPnP/ControlPoint/MediaServer/CDSFeature.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/X_ServiceManager/Ondex_X_ServiceManager.h"
#include "platform/zo/zoCustomHashTable.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

const char* const kKinds[] = {"EPG", "TUNER", "BOOKMARK", "FFQ", "FOREIGN_METADATA", "DLNA.ORG_SRS_CONTENT", "X"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    FuzzDevice* device = FuzzDevice_Get();
    if (aSize > (1u << 20))
        return 0;
    std::string text(reinterpret_cast<const char*>(aData), aSize);
    text.resize(strlen(text.c_str()));

    zoCustomHashTable_t* features = UPnPContentServer::NewFeatureTable();
    UPnPContentServer::ReadFeatureList(zoCString(text.c_str()), features);
    zoCustomHashTable_Delete(features);

    for (const char* kind : kKinds) {
        CDSFeature* feature = CDSFeature::NewCDSFeature(zoCString(kind), 1);
        feature->SetXMLContent(zoCString(text.c_str()));
        if (strcmp(kind, "FFQ") == 0) {
            CDSFFQFeature* ffq = static_cast<CDSFFQFeature*>(feature);
            zoCString level, id;
            for (uint32_t i = 0; i < ffq->GetCount(); ++i)
                if (!ffq->Fetch(i, level, id))
                    __builtin_trap();
        } else if (strcmp(kind, "FOREIGN_METADATA") == 0) {
            CDSForeignMetaDataFeature* foreign = static_cast<CDSForeignMetaDataFeature*>(feature);
            zoCString id, provider;
            for (uint32_t i = 0; i < foreign->GetCount(); ++i)
                if (!foreign->GetAt(i, id, provider))
                    __builtin_trap();
        } else if (strcmp(kind, "X") != 0) {
            CDSObjectIDsFeature* ids = static_cast<CDSObjectIDsFeature*>(feature);
            for (unsigned i = 0; i < ids->GetObjectIDList().GetCount(); ++i)
                (void)ids->GetObjectIDList().Get(i);
        }
        delete feature;
    }

    Ondex_EventCB_X_ServiceManager_Info(&device->mService, text.c_str());
    return 0;
}
