#ifndef UPNP_CONTROLPOINT_STACK_NAMERESOLVERMODULE_H
#define UPNP_CONTROLPOINT_STACK_NAMERESOLVERMODULE_H

#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "platform/zoLog/zoExport.h"

class NameResolverThread;

// The module's name in the stack.
#define kNameResolverModuleName "NameResolverModule"

// Module "NameResolverModule" (commands 0xC000 to 0xC1FF): resolves host names
// on a thread of its own, running from each Start to the next Stop. The stack
// module adds it when the stack starts.
class ONDEX_API NameResolverModule : public UPnPControlPointModule {
public:
    // The configuration file is kept, not read.
    NameResolverModule(UPnPStack* aStack, const zoCString& aConfigFile);
    ~NameResolverModule() override;

    UPnPCommand* NewCommand(UPnPStack* aStack, unsigned long aCommandID, void* aData, bool* aHandled) override;
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    void Start(UPnPStack* aStack, ILibBaseChain_t* aChain) override;
    void Stop(UPnPStack* aStack) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;

    // True while the resolver thread runs.
    bool HasThread() const { return mThread != nullptr; }

private:
    void TerminateResolverThread();

    NameResolverThread* mThread;
};

#endif
