#ifndef UPNP_UTILITIES_CDSINFOBUILDER_H
#define UPNP_UTILITIES_CDSINFOBUILDER_H

#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/zo/zoArray.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoMediaInfo.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>

// Writes one resource entry of a CDSResourceInfo (which it does not own).
class ONDEX_API CDSResourceInfoBuilder {
public:
    // Appends a resource entry with the defaults: no resume, no IFO file, no
    // import URI, nothing uploaded.
    explicit CDSResourceInfoBuilder(CDSResourceInfo* aRecord);
    ~CDSResourceInfoBuilder();
    CDSResourceInfoBuilder(const CDSResourceInfoBuilder&) = delete;
    CDSResourceInfoBuilder& operator=(const CDSResourceInfoBuilder&) = delete;

    void SetURI(zoCString const& aURI);
    void SetProtocolInfo(zoCString const& aProtocolInfo);
    void SetResolution(zoCString const& aResolution);
    void SetDuration(unsigned long aSeconds);
    void SetBitRate(unsigned long aBitRate);
    void SetColorDepth(unsigned long aDepth);
    void SetAudioChannelCount(unsigned long aCount);
    // Stored in 4 bytes below 4 GiB, in 8 from 4 GiB; a negative size is 0.
    void SetSize(long long aSize);
    void SetStr(unsigned short aField, zoCString const& aText);
    void SetUInt(unsigned short aField, unsigned long aValue);
    // Fills the resource (all but its URI) from media information; false
    // without it.
    bool AutoSet(zoMediaInfo* anInfo);

    uint32_t GetIndex() const { return mIndex; }

private:
    CDSResourceInfo* mRecord;
    uint32_t mIndex;
};

// Builds the entry and resource records of a host's own content. The records
// handed out stay the builder's and die with it (Clone them to keep them).
class ONDEX_API CDSInfoBuilder {
public:
    CDSInfoBuilder();
    ~CDSInfoBuilder();
    CDSInfoBuilder(const CDSInfoBuilder&) = delete;
    CDSInfoBuilder& operator=(const CDSInfoBuilder&) = delete;

    void SetTitle(zoCString const& aTitle);
    void SetCreator(zoCString const& aCreator);
    void SetDate(zoCString const& aDate);
    void SetGenre(zoCString const& aGenre);
    void SetAlbum(zoCString const& anAlbum);
    void SetItemID(zoCString const& anID);
    void SetItemClassName(zoCString const& aClass);
    void SetStr(unsigned short aField, zoCString const& aText);
    void SetUInt(unsigned short aField, unsigned long aValue);
    // Appends an album-art URI with its DLNA profile to the entry's list.
    void AddAlbumArtURI(zoCString const& aURI, zoCString const& aProfile);
    // A new resource (owned by this builder).
    CDSResourceInfoBuilder* AddCDSResourceInfo();
    // Fills the entry from media information; false without it or without
    // item ID.
    bool AutoSet(zoMediaInfo* anInfo, zoCString const& anItemID);

    // The entry when class, item ID and title are set, else null (logged).
    CDSEntryInfo* GetCDSEntryInfo();
    // The resources when there is one at least, else null (logged).
    CDSResourceInfo* GetCDSResourceInfo();

private:
    CDSEntryInfo* mEntry;
    CDSResourceInfo* mResources;
    zoArray_t* mResourceBuilders;
};

#endif
