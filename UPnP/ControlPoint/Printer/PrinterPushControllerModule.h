#ifndef UPNP_CONTROLPOINT_PRINTER_PRINTERPUSHCONTROLLERMODULE_H
#define UPNP_CONTROLPOINT_PRINTER_PRINTERPUSHCONTROLLERMODULE_H

// The printer module's own push controller "PrinterPush": it serves print
// documents and local images to printers, names the XHTML-print profile of
// a document by the number that begins its file name, and hands the path
// of an evicted entry back to the printer module.

#include "UPnP/ControlPoint/MediaRenderer/PushControllerModule.h"
#include "platform/zoLog/zoExport.h"

class UPnPPrinterControlPointModule;

class ONDEX_API UPnPPrinterPushControllerModule : public PushControllerModule {
public:
    UPnPPrinterPushControllerModule(UPnPStack* aStack, UPnPPrinterControlPointModule* aPrinterModule,
                                    zoStreamingEngine* anEngine, zoMediaParserManager* aParsers,
                                    const zoCString& aConfigFile, unsigned int aURICount);
    ~UPnPPrinterPushControllerModule() override {}

    using PushControllerModule::GetURI;
    // Publishes one local file for one printer: its URI, "" on failure.
    zoCString GetURI(const zoCString& aHost, unsigned long anAddress, const zoCString& aPath);

    zoCString GenerateURI(zoMediaInfo* aMediaInfo, const zoCString& aHost, unsigned long anEntryID,
                          const zoCString& aFilePath, bool aIsIFO) override;
    void UpdateDLNAProtocolInfo(zoMediaInfo* aMediaInfo, zoDLNAProtocolInfo_t* aProtocolInfo, const zoCString& aHost,
                                const zoCString& aURI) override;
    void URIRemoved(const char* aPath) override;

    // The profile of a document whose file name begins with aNumber and "_";
    // null for 0 (the profile then stays).
    static const char* ProfileFor(uint32_t aNumber);

private:
    UPnPPrinterControlPointModule* mPrinterModule;
};

#endif
