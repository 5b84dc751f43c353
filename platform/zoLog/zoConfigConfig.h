#ifndef ZOLOG_ZOCONFIGCONFIG_H
#define ZOLOG_ZOCONFIGCONFIG_H

class zoCString;

// Where the configuration lives.
class zoConfigConfig {
public:
    // Reads the read-only and read-write configuration directories from the
    // file aFileName ("ConfigPath.ini"), found as zoConfigFile_FindConfigPaths
    // describes. True on success; false when none is found (both texts are
    // then emptied and the failure is logged at level 2).
    static bool GetConfigPaths(zoCString& aReadOnlyDir, zoCString& aReadWriteDir, const char* aFileName);
};

#endif
