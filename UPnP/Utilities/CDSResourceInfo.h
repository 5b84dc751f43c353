#ifndef UPNP_UTILITIES_CDSRESOURCEINFO_H
#define UPNP_UTILITIES_CDSRESOURCEINFO_H

#include "platform/zo/zoArray.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoDLNAProtocolInfoList.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>

// Metadata of one content-directory object: packed data with one entry,
// entry 0, in the field numbering of platform/UPnPUtil/UPnPDIDL.h (fixed
// fields 0 to 19, then name and value pairs of extra information from 20).
// The record owns its packed data.
class ONDEX_API CDSEntryInfo {
public:
    // Empty packed data without entry (a builder adds entry 0).
    CDSEntryInfo();
    // Takes over the packed data (null gives empty packed data).
    explicit CDSEntryInfo(zoPackedData_t* aData);
    ~CDSEntryInfo();
    CDSEntryInfo(const CDSEntryInfo&) = delete;
    CDSEntryInfo& operator=(const CDSEntryInfo&) = delete;

    CDSEntryInfo* Clone() const;

    // "" when the field is absent.
    zoCString GetInfoAsCString(unsigned short aField) const;
    // 0 when absent.
    unsigned long GetInfoAsULong(unsigned short aField) const;
    uint64_t GetInfoAsUInt64(unsigned short aField) const;
    unsigned long GetChildCount() const;
    bool IsContainer() const;
    // The flat size of the record.
    unsigned long GetMemoryUsage() const;
    // The heap the record holds, itself included.
    unsigned long GetHeapUsage() const;

    // Pairs of extra information: the fields numbered 20 or more, halved.
    int GetExtraInfoCount() const;
    zoCString GetExtraInfoName(int anIndex) const;
    zoCString GetExtraInfoData(int anIndex) const;
    void GetExtraInfo(int anIndex, zoCString& aName, zoCString& aValue) const;

    zoPackedData_t* GetPackedData() const { return mData; }

private:
    zoPackedData_t* mData;
};

// The resources of one object (one packed-data entry per res element, in
// the field numbering of platform/UPnPUtil/UPnPDIDL.h: fixed fields 0 to 13,
// extra pairs from 14) and its album-art list (URI, profile, URI, ...).
// The record owns both.
class ONDEX_API CDSResourceInfo {
public:
    CDSResourceInfo();
    // Takes over the resource data (which must be given); reads the album-art
    // list from the entry data when given (which stays the caller's).
    CDSResourceInfo(zoPackedData_t* aResourceInfoData, zoPackedData_t* anEntry);
    // The same from the flat form of the resource data, which it takes over;
    // bytes that are no flat record give no resource.
    CDSResourceInfo(char* aFlat, zoPackedData_t* anEntry);
    ~CDSResourceInfo();
    CDSResourceInfo(const CDSResourceInfo&) = delete;
    CDSResourceInfo& operator=(const CDSResourceInfo&) = delete;

    // Replaces the album-art list by the one of the entry's field 16.
    void InitUsingPackedData(zoPackedData_t* anEntry);
    // A copy; the copy always has an album-art list (empty when this has none).
    CDSResourceInfo* Clone() const;

    unsigned long GetResourceCount() const;
    // The flat size of the resource data.
    unsigned long GetMemoryUsage() const;
    // The heap the record holds, itself and its album-art list included.
    unsigned long GetHeapUsage() const;
    zoCString GetInfoAsCString(unsigned long anIndex, unsigned short aField) const;
    unsigned long GetInfoAsULong(unsigned long anIndex, unsigned short aField) const;
    uint64_t GetInfoAsUInt64(unsigned long anIndex, unsigned short aField) const;

    // The first resource whose URI is exactly aURI, -1 when none.
    int GetResourceIndexOfURI(zoCString const& aURI) const;
    // The fourth protocolInfo field; "" out of range.
    zoCString GetProtocolInfoForResourceIndex(unsigned long anIndex) const;
    // The third protocolInfo field; "" for "*" and out of range.
    zoCString GetMimeTypeForResourceIndex(unsigned long anIndex) const;

    // Extra information of a resource: the fields numbered 14 or more, halved.
    unsigned short GetExtraInfoCount(unsigned long anIndex) const;
    zoCString GetExtraInfoName(unsigned long anIndex, int aPair) const;
    zoCString GetExtraInfoData(unsigned long anIndex, int aPair) const;
    void GetExtraInfo(unsigned long anIndex, int aPair, zoCString& aName, zoCString& aValue) const;
    zoCString GetExtraInfoDataByName(unsigned long anIndex, char const* aName) const;

    // Subtitle resources: their protocolInfo carries kSubtitleMarker.
    static const char* const kSubtitleMarker;
    bool IsSubtitle(int anIndex) const;
    int GetSubtitleCount() const;
    int GetResourceIndexForSubtitle(int aSubtitle) const;
    zoCString GetSubtitleURI(int anIndex) const;
    zoCString GetSubtitleType(int anIndex) const;
    zoCString GetSubtitleLabel(int anIndex) const;

    // Shrinks the resource data towards aBudget bytes, keeping the resource
    // of aURIToKeep first; false (nothing changed) when it fits already.
    bool ReduceSize(unsigned int aBudget, zoCString const& aURIToKeep);

    // Best-resource choice. A local address is an IPv4 address in network
    // byte order, 0xFFFFFFFF (or 0) for none; a scheme order is a
    // ";"-separated text ("" for "http;rtp;rtsp;udp"). Flags: exactly 1
    // takes the first candidate without scoring; otherwise bit 2 rewards a
    // DLNA profile, bit 4 a conversion indicator, bit 8 a match of the sink
    // list, bit 16 gives 32 to hosts that are names.
    static int GetBestResourceIndexEx(zoDLNAProtocolInfoList_t* aSinkList, zoCString const& aSupportedProtocols,
                                      zoPackedData_t* aResources, bool* aFirstPass, zoCString const& aSchemeOrder,
                                      unsigned long aLocalAddress, bool aThumbnailsAllowed, int aFlags);
    static int GetBestResourceIndex(zoDLNAProtocolInfoList_t* aSinkList, zoPackedData_t* aResources, bool* aFirstPass,
                                    zoCString const& aSchemeOrder, unsigned long aLocalAddress, int aFlags);
    int GetBestResourceIndex(zoDLNAProtocolInfoList_t* aSinkList, zoCString const& aSchemeOrder,
                             unsigned long aLocalAddress, int aFlags) const;
    static int GetBestResourceIndexFromStr(zoCString const& aSinkText, zoPackedData_t* aResources, bool* aFirstPass,
                                           zoCString const& aSchemeOrder, unsigned long aLocalAddress,
                                           bool aThumbnailsAllowed, int aFlags);
    int GetBestResourceIndexFromStr(zoCString const& aSinkText, zoCString const& aSchemeOrder,
                                    unsigned long aLocalAddress, bool aThumbnailsAllowed, int aFlags) const;
    // The resource to show as a thumbnail of a DLNA profile, -1 when none.
    int GetResourceIndexForThumbnail(char const* aProfile, unsigned long aLocalAddress) const;
    // Profiles are ","-separated ("" for "JPEG_TN,PNG_TN"). "" when no
    // album-art URI scores.
    zoCString GetAlbumArtURI(zoCString const& aProfiles, zoCString* aProfile, unsigned long aLocalAddress) const;
    zoCString GetAlbumArtURI(zoCString* aProfile) const;
    zoCString GetThumbnailURI(zoCString const& aProfiles, zoCString* aProfile, unsigned long aLocalAddress) const;
    zoCString GetThumbnailURI(bool aJPEG) const;

    zoPackedData_t* GetPackedData() const { return mData; }
    // The album-art list (URI, profile, ...), null when there is none.
    zoArray_t* GetAlbumArtList() const { return mAlbumArt; }

private:
    zoPackedData_t* mData;
    zoArray_t* mAlbumArt;
};

#endif
