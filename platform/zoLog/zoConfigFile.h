#ifndef ZOLOG_ZOCONFIGFILE_H
#define ZOLOG_ZOCONFIGFILE_H

#include "platform/zoLog/zoExport.h"

#include <cstdint>

// A configuration file in INI form, seen through two directories: the
// read-only copy <read-only dir>/<name> and the read-write copy
// <read-write dir>/<name>. A key of the read-write copy overrides the same
// key of the read-only copy; Save writes the read-write copy only.
//
// INI form: "[section]" lines, "key=value" lines (key and value trimmed of
// blanks, the value taken as it stands otherwise), comment lines starting
// with ';' or '#', blank lines. Names compare exactly (case-sensitive). Keys
// before any section belong to the section "". A key given twice keeps its
// first place and its last value. Values are never interpreted as paths or
// include directives. Files larger than 1 MiB are refused (logged).
//
// Not thread-safe: one object serves one thread at a time.

typedef struct zoConfigFile zoConfigFile_t;

// Reads both copies; a missing copy is an empty one, an empty or null
// directory means no such copy. Never null.
ONDEX_API zoConfigFile_t* zoConfigFile_Open(const char* aReadOnlyDir, const char* aReadWriteDir, const char* aFileName);
ONDEX_API void zoConfigFile_Close(zoConfigFile_t* aFile);

// The value of the key, or aDefault when absent. The text stays valid until
// the next change of this file or its closing.
ONDEX_API const char* zoConfigFile_GetString(zoConfigFile_t* aFile, const char* aSection, const char* aKey,
                                             const char* aDefault);
ONDEX_API bool zoConfigFile_HasKey(zoConfigFile_t* aFile, const char* aSection, const char* aKey);
// Decimal numbers over the whole value (see zoConvert); aDefault when the key
// is absent or its value is not such a number.
ONDEX_API uint32_t zoConfigFile_GetUInt32(zoConfigFile_t* aFile, const char* aSection, const char* aKey,
                                          uint32_t aDefault);
ONDEX_API int32_t zoConfigFile_GetInt32(zoConfigFile_t* aFile, const char* aSection, const char* aKey,
                                        int32_t aDefault);
// A boolean option: "1", "true", "yes", "on" are set and "0", "false", "no",
// "off" are not (case-insensitive); aDefault when absent or anything else.
ONDEX_API bool zoConfigFile_OptionIsSet(zoConfigFile_t* aFile, const char* aSection, const char* aKey, bool aDefault);

// Keys of a section in file order. With aMerged, the keys of the read-only
// copy followed by those only in the read-write copy; without, the
// read-only copy's alone. GetKeyName answers null past the end.
ONDEX_API uint32_t zoConfigFile_GetKeyCount(zoConfigFile_t* aFile, const char* aSection, bool aMerged);
ONDEX_API const char* zoConfigFile_GetKeyName(zoConfigFile_t* aFile, const char* aSection, uint32_t aIndex,
                                              bool aMerged);

// Sets the key in the read-write copy (in memory until Save); the value is
// trimmed of blanks, as reading the file back would do. Null section,
// key or value, a key that is empty or contains '=', or texts with line
// breaks (or a section name with ']') are refused: 0 on success, else -1.
ONDEX_API int zoConfigFile_SetString(zoConfigFile_t* aFile, const char* aSection, const char* aKey, const char* aValue);
// Writes the read-write copy: to a temporary file in the read-write
// directory with owner-only permissions (0600), flushed to disk, then renamed
// over the copy, so readers see the old or the new file, never a partial
// one. 0 on success; -1 without a read-write directory or on any error (the
// old copy is then left as it was).
ONDEX_API int zoConfigFile_Save(zoConfigFile_t* aFile);

// The two copies' full paths ("" when there is no such directory).
ONDEX_API const char* zoConfigFile_GetReadOnlyPath(zoConfigFile_t* aFile);
ONDEX_API const char* zoConfigFile_GetReadWritePath(zoConfigFile_t* aFile);

// Finds the file aPathFileName (normally "ConfigPath.ini") that names the
// configuration directories, and reads from its section "ConfigPath" the
// keys "ReadOnly" and "ReadWrite" (relative directories count from the
// folder of that file and are answered as absolute paths). Search order: the environment variable
// ONDEX_CONFIG_PATH (the file itself or its folder), the current directory,
// then /etc/ondex. On success answers 0 and two zoMalloc'd texts (a missing
// key gives ""), which the caller frees with zoFree; -1 when no such file
// is found or readable, with both outputs null.
ONDEX_API int zoConfigFile_FindConfigPaths(const char* aPathFileName, char** aReadOnlyDir, char** aReadWriteDir);

#endif
