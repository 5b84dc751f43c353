#ifndef UPNPUTIL_UPNPDIDL_H
#define UPNPUTIL_UPNPDIDL_H

#include "platform/zo/zoPackedData.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>

struct ILibXMLNode;
struct ILibXMLAttribute;

// DIDL-Lite objects read into and written from two packed-data records: the
// entry record (one entry: the object) and the resource record (one entry per
// res element, in document order).
//
// Entry fields. Texts are stored with their terminating zero, numbers as 32
// bits unless said otherwise.
//   0  dc:title
//   1  dc:creator, else the first upnp:artist
//   2  dc:date, as written
//   3  upnp:genre
//   4  upnp:album
//   5  @parentID
//   6  container flag: 1 for a container, 0 for an item (16 bits)
//   7  @restricted: 1 for "1" or "true" (and when absent), else 0
//   8  @childCount (when present)
//   9  @id
//   10 upnp:class
//   11 @searchable: 1 for "1" or "true", else 0 (when present)
//   12 playable: 0 when @neverPlayable is "1" or "true", else 1
//   13 upnp:originalTrackNumber, 0 for none
//   14 @refID, "" for none
//   15 dc:description, "" for none
//   16 album art: a string array of pairs, the upnp:albumArtURI (resolved
//      against the base URL) followed by its @dlna:profileID ("" for none)
//   17 upnp:artist (when present)
//   18, 19 not written
//   20 + 2k, 21 + 2k  extra information k: name, then value. Other child
//      elements are named as written ("upnp:icon") with their text; other
//      attributes of the object element get "@" before their name.
//
// Resource fields:
//   0  the URI (the element's text, resolved against the base URL)
//   1  @protocolInfo
//   2  @resolution
//   3  @duration in whole seconds
//   4  @bitrate
//   5  @colorDepth
//   6  @size: 32 bits below 4 GiB, else 64 bits
//   7  @dlna:resumeUpload: 1 for "1", else 0 (when present)
//   8  @dlna:ifoFileURI
//   9  @importUri
//   10 @dlna:uploadedSize, stored as field 6
//   11 @nrAudioChannels
//   12 @sampleFrequency
//   13 @bitsPerSample
//   14 + 2k, 15 + 2k  extra information k: the local name of another
//      attribute, then its value.
//
// A fixed field is written only when the document gives it (fields 6, 7 and
// 12 always). Names are compared ignoring case and prefix. Values are
// unescaped once. A res whose URI holds control characters is dropped; an
// object keeps at most kUPnPDIDL_MaxResources resources, as many album-art
// pairs and kUPnPDIDL_MaxExtraPairs extra pairs (entry and resources
// together); what is beyond is dropped.
enum {
    kUPnPDIDL_Entry_Title = 0,
    kUPnPDIDL_Entry_Creator = 1,
    kUPnPDIDL_Entry_Date = 2,
    kUPnPDIDL_Entry_Genre = 3,
    kUPnPDIDL_Entry_Album = 4,
    kUPnPDIDL_Entry_ParentID = 5,
    kUPnPDIDL_Entry_Container = 6,
    kUPnPDIDL_Entry_Restricted = 7,
    kUPnPDIDL_Entry_ChildCount = 8,
    kUPnPDIDL_Entry_ID = 9,
    kUPnPDIDL_Entry_Class = 10,
    kUPnPDIDL_Entry_Searchable = 11,
    kUPnPDIDL_Entry_Playable = 12,
    kUPnPDIDL_Entry_TrackNumber = 13,
    kUPnPDIDL_Entry_RefID = 14,
    kUPnPDIDL_Entry_Description = 15,
    kUPnPDIDL_Entry_AlbumArt = 16,
    kUPnPDIDL_Entry_Artist = 17,
    kUPnPDIDL_Entry_FixedCount = 20,

    kUPnPDIDL_Res_URI = 0,
    kUPnPDIDL_Res_ProtocolInfo = 1,
    kUPnPDIDL_Res_Resolution = 2,
    kUPnPDIDL_Res_Duration = 3,
    kUPnPDIDL_Res_BitRate = 4,
    kUPnPDIDL_Res_ColorDepth = 5,
    kUPnPDIDL_Res_Size = 6,
    kUPnPDIDL_Res_ResumeUpload = 7,
    kUPnPDIDL_Res_IFOFileURI = 8,
    kUPnPDIDL_Res_ImportURI = 9,
    kUPnPDIDL_Res_UploadedSize = 10,
    kUPnPDIDL_Res_AudioChannels = 11,
    kUPnPDIDL_Res_SampleFrequency = 12,
    kUPnPDIDL_Res_BitsPerSample = 13,
    kUPnPDIDL_Res_FixedCount = 14,

    kUPnPDIDL_MaxResources = 256,
    kUPnPDIDL_MaxExtraPairs = 64
};

// Reads one object element (its start node and its attribute list, which
// stay the caller's) into a new entry record and a new resource record.
// aItem is 1 for an item, 0 for a container. aBaseURL (may be null) resolves
// relative URIs. Answers 0 with both records; -2, and no record, when the
// node is not an item or container start tag.
ONDEX_API int UPnPDIDL_Parse(const char* aBaseURL, ILibXMLNode* aNode, ILibXMLAttribute* anAttributes, int aItem,
                             zoPackedData_t** anEntry, zoPackedData_t** aResources);

// Reads a DIDL-Lite text that describes one object. 0 with the flat forms of
// its entry and resource records (new blocks, freed with zoFree or free) and
// *aKind 1 for an item, 2 for a container; -5 (nothing written) when the text
// is not well formed; -2 when it holds no object or more than one, with
// *aKind the kind of the first (0 when none).
ONDEX_API int UPnPDIDL_ParseElements(const char* aText, char** anEntryFlat, char** aResourceFlat, int* aKind);

// A DIDL-Lite document of one object for aURI (new text, zoFree). With
// aAllResources 1 every resource is written, the one whose URI is aURI first
// (a res with aURI and "http-get:*:*:*" when none has it); with 0 only that
// one. aDLNA 0 leaves out the dlna: attributes. Without records (either may
// be null) a minimal item: the title is the last path segment of aURI, class
// "object.item", one res with aURI and "http-get:*:*:*". Texts and
// attributes are escaped; control characters that XML cannot carry are
// dropped.
ONDEX_API char* UPnPDIDL_Get(const zoPackedData_t* anEntry, const zoPackedData_t* aResources, int aAllResources,
                             int aDLNA, const char* aURI);

// CreateObject requests (new texts, zoFree or free). One object element with
// id "", the parent ID, restricted "0", dc:title and upnp:class; a non-zero
// aNumber becomes the object's upnp:originalTrackNumber (0 writes none).
// Every text is escaped; control characters that XML cannot carry are
// dropped.
//
// The item carries one res with the protocolInfo and, unless aSize is
// negative, the size in full (64 bits).
ONDEX_API char* UPnPDIDL_GetForCreateItemRequest(const char* aParentID, const char* aTitle, unsigned long aNumber,
                                                 const char* anObjectClass, const char* aProtocolInfo,
                                                 long long aSize);
// The container carries one upnp:createClass per entry of aCreateClassList:
// entries separated by ";", each a class optionally followed by "," and a
// flag; includeDerived is "1" when the flag is given and does not begin with
// "0", else "0". Empty entries are skipped.
ONDEX_API char* UPnPDIDL_GetForCreateContainerRequest(const char* aParentID, const char* aTitle,
                                                      unsigned long aNumber, const char* anObjectClass,
                                                      const char* aCreateClassList);

#endif
