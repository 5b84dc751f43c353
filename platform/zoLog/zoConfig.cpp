/*
 * Wraps one zoConfigFile_t handle in an object: the constructors open it, each method passes its
 * arguments on, and the destructor closes it. Lookup order, defaults and refusals are therefore
 * decided by the zoConfigFile_* functions.
 */
#include "platform/zoLog/zoConfig.h"

#include "platform/zo/zoCString.h"

zoConfig::zoConfig(const zoCString& aReadOnlyDir, const zoCString& aReadWriteDir, const zoCString& aFileName)
    : mFile(zoConfigFile_Open(aReadOnlyDir.c_str(), aReadWriteDir.c_str(), aFileName.c_str()))
{
}

zoConfig::zoConfig(const char* aReadOnlyDir, const char* aReadWriteDir, const char* aFileName)
    : mFile(zoConfigFile_Open(aReadOnlyDir, aReadWriteDir, aFileName))
{
}

zoConfig::~zoConfig()
{
    // Texts obtained through GetConfigFile() and the zoConfigFile_* calls point into the handle
    // and end with it.
    zoConfigFile_Close(mFile);
}

zoCString zoConfig::GetCString(const char* aSection, const char* aKey, const char* aDefault) const
{
    return zoCString(zoConfigFile_GetString(mFile, aSection, aKey, aDefault));
}

uint32_t zoConfig::GetUInt32(const char* aSection, const char* aKey, uint32_t aDefault) const
{
    return zoConfigFile_GetUInt32(mFile, aSection, aKey, aDefault);
}

int32_t zoConfig::GetInt32(const char* aSection, const char* aKey, int32_t aDefault) const
{
    return zoConfigFile_GetInt32(mFile, aSection, aKey, aDefault);
}

bool zoConfig::GetBool(const char* aSection, const char* aKey, bool aDefault) const
{
    return zoConfigFile_OptionIsSet(mFile, aSection, aKey, aDefault);
}

bool zoConfig::HasKey(const char* aSection, const char* aKey) const
{
    return zoConfigFile_HasKey(mFile, aSection, aKey);
}

uint32_t zoConfig::GetKeyCount(const char* aSection, bool aMerged) const
{
    return zoConfigFile_GetKeyCount(mFile, aSection, aMerged);
}

zoCString zoConfig::GetKeyNameCString(const char* aSection, uint32_t aIndex, bool aMerged) const
{
    // Past the end zoConfigFile_GetKeyName gives null, which goes straight into the zoCString
    // constructor.
    return zoCString(zoConfigFile_GetKeyName(mFile, aSection, aIndex, aMerged));
}

// Changes the copy in memory; nothing reaches the disk before Save().
int zoConfig::SetString(const char* aSection, const char* aKey, const char* aValue)
{
    return zoConfigFile_SetString(mFile, aSection, aKey, aValue);
}

int zoConfig::Save()
{
    return zoConfigFile_Save(mFile);
}
