#include "UPnP/ControlPoint/Printer/PrinterPushControllerModule.h"

#include "UPnP/ControlPoint/Printer/PrinterControlPointModule.h"
#include "platform/zo/zoMediaInfo.h"
#include "platform/zo/zoPathName.h"

UPnPPrinterPushControllerModule::UPnPPrinterPushControllerModule(UPnPStack* aStack,
                                                                 UPnPPrinterControlPointModule* aPrinterModule,
                                                                 zoStreamingEngine* anEngine,
                                                                 zoMediaParserManager* aParsers,
                                                                 const zoCString& aConfigFile, unsigned int aURICount)
    : PushControllerModule(aStack, anEngine, aParsers, aConfigFile, aURICount, "PrinterPush"),
      mPrinterModule(aPrinterModule)
{
}

zoCString UPnPPrinterPushControllerModule::GetURI(const zoCString& aHost, unsigned long anAddress,
                                                  const zoCString& aPath)
{
    return CreateResourceURI(resource_uri, aHost, anAddress, nullptr, aPath, zoCString(), zoCString(), nullptr,
                             nullptr, nullptr, nullptr, 0);
}

zoCString UPnPPrinterPushControllerModule::GenerateURI(zoMediaInfo* aMediaInfo, const zoCString& aHost,
                                                       unsigned long anEntryID, const zoCString& aFilePath,
                                                       bool aIsIFO)
{
    return PushControllerModule::GenerateURI(aMediaInfo, aHost, anEntryID, aFilePath, aIsIFO);
}

const char* UPnPPrinterPushControllerModule::ProfileFor(uint32_t aNumber)
{
    if (aNumber == 0)
        return nullptr;
    if (aNumber == 1)
        return "XHTML_Baseline";
    if (aNumber <= 7)
        return "XHTML_PT";
    if (aNumber <= 99)
        return "XHTML_Complex";
    return "XHTML_ALL";
}

void UPnPPrinterPushControllerModule::UpdateDLNAProtocolInfo(zoMediaInfo* aMediaInfo,
                                                             zoDLNAProtocolInfo_t* aProtocolInfo, const zoCString&,
                                                             const zoCString&)
{
    if (aProtocolInfo == nullptr)
        return;
    zoPathName file;
    if (aMediaInfo != nullptr && file.MakeFilePath(aMediaInfo->GetFilePath().c_str())) {
        zoCString name = file.GetFileName();
        unsigned underscore = name.Find('_');
        zoCString number = underscore == zoCString::kNotFound ? name : name.Left(underscore);
        uint32_t value = 0;
        const char* profile = number.ToUInt32(value, 10) ? ProfileFor(value) : nullptr;
        if (profile != nullptr)
            zoDLNAProtocolInfo_SetProfile(aProtocolInfo, profile);
    }
    zoDLNAProtocolInfo_Adjust(aProtocolInfo, 0);
}

void UPnPPrinterPushControllerModule::URIRemoved(const char* aPath)
{
    if (mPrinterModule != nullptr && aPath != nullptr)
        mPrinterModule->FileRemoved(zoCString(aPath));
}
