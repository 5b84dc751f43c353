/*
 * Looks up the two configuration directories with zoConfigFile_FindConfigPaths and delivers them
 * as zoCString texts, or empties both and logs a warning.
 */
#include "platform/zoLog/zoConfigConfig.h"

#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoConfigFile.h"
#include "platform/zoLog/zoLog.h"

bool zoConfigConfig::GetConfigPaths(zoCString& aReadOnlyDir, zoCString& aReadWriteDir, const char* aFileName)
{
    char* readOnly = nullptr;
    char* readWrite = nullptr;
    // On failure both pointers are still null, so there is nothing to free.
    if (zoConfigFile_FindConfigPaths(aFileName, &readOnly, &readWrite) != 0) {
        aReadOnlyDir.clear();
        aReadWriteDir.clear();
        zoLog(kzoLog_Warning, 0, "Cannot find configuration path file '%s'\n", aFileName != nullptr ? aFileName : "");
        return false;
    }
    aReadOnlyDir = zoCString::FromAllocatedString(readOnly);
    aReadWriteDir = zoCString::FromAllocatedString(readWrite);
    return true;
}
