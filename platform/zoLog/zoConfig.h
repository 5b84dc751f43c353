#ifndef ZOLOG_ZOCONFIG_H
#define ZOLOG_ZOCONFIG_H

#include "platform/zoLog/zoConfigFile.h"

#include <cstdint>

class zoCString;

// A configuration file opened over the read-only and read-write
// configuration directories (see zoConfigFile.h for the rules). Every getter
// takes the default answered when the key is absent or unusable.
class zoConfig {
public:
    zoConfig(const zoCString& aReadOnlyDir, const zoCString& aReadWriteDir, const zoCString& aFileName);
    zoConfig(const char* aReadOnlyDir, const char* aReadWriteDir, const char* aFileName);
    ~zoConfig();
    zoConfig(const zoConfig&) = delete;
    zoConfig& operator=(const zoConfig&) = delete;

    // The configuration-file handle for the zoConfigFile_* calls; valid while
    // this object exists.
    zoConfigFile_t* GetConfigFile() const { return mFile; }

    zoCString GetCString(const char* aSection, const char* aKey, const char* aDefault) const;
    uint32_t GetUInt32(const char* aSection, const char* aKey, uint32_t aDefault) const;
    int32_t GetInt32(const char* aSection, const char* aKey, int32_t aDefault) const;
    bool GetBool(const char* aSection, const char* aKey, bool aDefault) const;
    bool HasKey(const char* aSection, const char* aKey) const;

    // Keys of a section in file order (aMerged: see zoConfigFile_GetKeyCount).
    uint32_t GetKeyCount(const char* aSection, bool aMerged) const;
    // The key's name, or the empty text past the end.
    zoCString GetKeyNameCString(const char* aSection, uint32_t aIndex, bool aMerged) const;

    // 0 on success, -1 when refused (see zoConfigFile_SetString).
    int SetString(const char* aSection, const char* aKey, const char* aValue);
    // Writes the read-write copy atomically with mode 0600; 0 on success.
    int Save();

private:
    zoConfigFile_t* mFile;
};

#endif
