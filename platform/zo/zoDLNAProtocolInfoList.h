#ifndef ZO_ZODLNAPROTOCOLINFOLIST_H
#define ZO_ZODLNAPROTOCOLINFOLIST_H

#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>

// An ordered list of protocolInfo records, as a ConnectionManager's
// SinkProtocolInfo or SourceProtocolInfo gives them: a comma-separated text
// in which a comma that belongs to an entry is escaped with a backslash
// ("DLNA.ORG_PS=-2\,2"). The list owns its records; each entry also has a
// priority (-1 for none). Texts handed out as char* are new blocks (zoFree).
struct zoDLNAProtocolInfoList;
typedef zoDLNAProtocolInfoList zoDLNAProtocolInfoList_t;

// A list of the entries of a comma text (null or "" give an empty list);
// entries that are not protocolInfo texts are left out. Never null.
ONDEX_API zoDLNAProtocolInfoList_t* zoDLNAProtocolInfoList_New(const char* aText);
// Null is ignored.
ONDEX_API void zoDLNAProtocolInfoList_Delete(zoDLNAProtocolInfoList_t* aList);
// Replaces the entries in place by those of a new comma text.
ONDEX_API void zoDLNAProtocolInfoList_Update(zoDLNAProtocolInfoList_t* aList, const char* aText);
// The entries as one comma text, in order (commas inside entries escaped).
ONDEX_API char* zoDLNAProtocolInfoList_GetStr(const zoDLNAProtocolInfoList_t* aList);

// Appends a record, which the list takes over, with its priority (-1 for
// none). Answers its index, -1 for a null list or record.
ONDEX_API int zoDLNAProtocolInfoList_Add(zoDLNAProtocolInfoList_t* aList, zoDLNAProtocolInfo_t* anInfo, int aPriority);
ONDEX_API uint32_t zoDLNAProtocolInfoList_GetCount(const zoDLNAProtocolInfoList_t* aList);
// The record at an index (it stays the list's), null when out of range.
ONDEX_API zoDLNAProtocolInfo_t* zoDLNAProtocolInfoList_GetAt(const zoDLNAProtocolInfoList_t* aList, uint32_t anIndex);
// The priority of an entry, -1 when out of range.
ONDEX_API int zoDLNAProtocolInfoList_GetPriorityAt(const zoDLNAProtocolInfoList_t* aList, uint32_t anIndex);
// Removes and deletes an entry; false when out of range.
ONDEX_API bool zoDLNAProtocolInfoList_RemoveAt(zoDLNAProtocolInfoList_t* aList, uint32_t anIndex);
// Removes the entry and answers its record (the caller's now), null when out of range.
ONDEX_API zoDLNAProtocolInfo_t* zoDLNAProtocolInfoList_DetachAt(zoDLNAProtocolInfoList_t* aList, uint32_t anIndex);
ONDEX_API void zoDLNAProtocolInfoList_Clear(zoDLNAProtocolInfoList_t* aList);

// Non-zero when an entry accepts the record: the protocol and the MIME type
// (ignoring case and MIME parameters) equal the entry's or the entry has "*",
// and when both have a DLNA profile the profiles are equal.
ONDEX_API int zoDLNAProtocolInfoList_Match(const zoDLNAProtocolInfoList_t* aList, const zoDLNAProtocolInfo_t* anInfo);
// The first entry without DLNA profile whose MIME type is aMimeType (ignoring
// case and parameters) or "*"; null when none.
ONDEX_API zoDLNAProtocolInfo_t* zoDLNAProtocolInfoList_GetByMimeTypeWithoutPN(const zoDLNAProtocolInfoList_t* aList,
                                                                              const char* aMimeType);
// The index of the preferred entry. An entry's scheme is its protocol up to
// the first "-" ("http-get" is "http", "rtsp-rtp-udp" "rtsp"). Entries whose
// scheme is not in the ";"-separated scheme order, or whose protocol is not
// named in the comma text of supported protocols when that is not empty, are
// passed over. Of the others: the scheme earliest in the order, then the
// lowest priority other than -1 (before those of -1), then the earliest
// entry. -1 when none.
ONDEX_API int zoDLNAProtocolInfoList_GetBestIndexForScheme(const zoDLNAProtocolInfoList_t* aList,
                                                           const char* aSchemeOrder, const char* aSupportedProtocols);
// The protocols the entries name, as a comma text in first-seen order
// without repeats.
ONDEX_API char* zoDLNAProtocolInfoList_GetSupportedProtocolList(const zoDLNAProtocolInfoList_t* aList);

#endif
