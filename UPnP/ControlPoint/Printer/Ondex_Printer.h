#ifndef UPNP_CONTROLPOINT_PRINTER_ONDEX_PRINTER_H
#define UPNP_CONTROLPOINT_PRINTER_ONDEX_PRINTER_H

// The printer's procedural layer (event-loop thread): reading the print
// service's description and answers into the printer records.

#include "platform/zo/zoCustomHashTable.h"
#include "platform/zoLog/zoExport.h"

struct UPnPService;
class UPnPRangeVariable;
class UPnPListVariable;

// Longest GetMediaList answer that is read; a longer one gives an empty table.
enum : unsigned { kOndex_Printer_MaxMediaList = 64 * 1024 };
// Most media size and type pairs whose margins are asked for.
enum : unsigned { kOndex_Printer_MaxMarginPairs = 256 };

// The range model of a state variable; null when the variable is absent, its
// bounds are missing, not numbers or reversed, or its step or default is not
// a number.
ONDEX_API UPnPRangeVariable* Ondex_Printer_NewRangeStateVariable(UPnPService* aService, const char* aName);
// The list model of a state variable (allowed values and default); null when
// the variable is absent.
ONDEX_API UPnPListVariable* Ondex_Printer_NewListStateVariable(UPnPService* aService, const char* aName);
// The media table of a GetMediaList answer: one entry per top-level
// MediaType element with a MediaSize attribute, its words the media types.
// Never null; empty for a malformed or oversized text.
ONDEX_API zoCustomHashTable_t* Ondex_Printer_ParseMediaList(const char* aMediaList);

#endif
