// The per-service functions: look-up, name without version, control-point
// factories.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_AVTransport.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ConnectionManager.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ContentDirectory.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_PrintBasic.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_PrintEnhanced.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_RemoteUIServer.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_RenderingControl.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ScheduledRecording.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_GroupService.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_MS_MediaReceiverRegistrar.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_ServiceManager.h"
#include "support/ChainRunner.h"
#include "support/GenericCPTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>

namespace {

struct ServiceRow {
    UPnPService* (*mGet)(UPnPDevice*);
    const char* (*mName)();
    GenericCP_CP* (*mCreate)(ILibBaseChain_t*, const GenericCP_InitRecord*);
    const char* mTypeNoVersion;
};

const ServiceRow kRows[] = {
    {&CP_GetService_AVTransport, &CP_GetServiceName_AVTransport, &AVTransport_CreateControlPoint,
     "urn:schemas-upnp-org:service:AVTransport"},
    {&CP_GetService_ConnectionManager, &CP_GetServiceName_ConnectionManager, &ConnectionManager_CreateControlPoint,
     "urn:schemas-upnp-org:service:ConnectionManager"},
    {&CP_GetService_ContentDirectory, &CP_GetServiceName_ContentDirectory, &ContentDirectory_CreateControlPoint,
     "urn:schemas-upnp-org:service:ContentDirectory"},
    {&CP_GetService_RenderingControl, &CP_GetServiceName_RenderingControl, &RenderingControl_CreateControlPoint,
     "urn:schemas-upnp-org:service:RenderingControl"},
    {&CP_GetService_X_ServiceManager, &CP_GetServiceName_X_ServiceManager, &X_ServiceManager_CreateControlPoint,
     "urn:schemas-zolt-com:service:X_ServiceManager"},
    {&CP_GetService_X_MS_MediaReceiverRegistrar, &CP_GetServiceName_X_MS_MediaReceiverRegistrar,
     &X_MS_MediaReceiverRegistrar_CreateControlPoint, "urn:microsoft.com:service:X_MS_MediaReceiverRegistrar"},
    {&CP_GetService_X_GroupService, &CP_GetServiceName_X_GroupService, &X_GroupService_CreateControlPoint,
     "urn:schemas-zolt-com:service:X_GroupService"},
    {&CP_GetService_PrintBasic, &CP_GetServiceName_PrintBasic, &PrintBasic_CreateControlPoint,
     "urn:schemas-upnp-org:service:PrintBasic"},
    {&CP_GetService_PrintEnhanced, &CP_GetServiceName_PrintEnhanced, &PrintEnhanced_CreateControlPoint,
     "urn:schemas-upnp-org:service:PrintEnhanced"},
    {&CP_GetService_ScheduledRecording, &CP_GetServiceName_ScheduledRecording, &ScheduledRecording_CreateControlPoint,
     "urn:schemas-upnp-org:service:ScheduledRecording"},
    {&CP_GetService_RemoteUIServer, &CP_GetServiceName_RemoteUIServer, &RemoteUIServer_CreateControlPoint,
     "urn:schemas-upnp-org:service:RemoteUIServer"},
};

} // namespace

TEST(CPInvokeService, LookUpAndNames)
{
    BareControlPoint cp;
    UPnPDevice* every = cp.Parse(ReadDeviceFixture("handmade/every-service.xml"),
                                 "0de0e5e5-0000-4000-8000-000000000016");
    UPnPDevice* server = cp.Parse(ReadDeviceFixture("minidlna/rootDesc.xml"), "4d696e69-444c-164e-9d41-b827eb000001");
    ASSERT_NE(nullptr, every);
    ASSERT_NE(nullptr, server);
    for (const ServiceRow& row : kRows) {
        SCOPED_TRACE(row.mTypeNoVersion);
        EXPECT_STREQ(row.mTypeNoVersion, row.mName());
        UPnPService* service = row.mGet(every);
        ASSERT_NE(nullptr, service);   // AVTransport:2 is found by its :1 look-up
        EXPECT_STREQ(row.mTypeNoVersion, service->mServiceTypeNoVersion);
    }
    EXPECT_NE(nullptr, CP_GetService_ContentDirectory(server));
    EXPECT_EQ(nullptr, CP_GetService_AVTransport(server));
    EXPECT_EQ(nullptr, CP_GetService_PrintBasic(server));
    DestroyTestDevice(every);
    DestroyTestDevice(server);
}

TEST(CPInvokeService, FactoriesMakeControlPointsOnTheLoop)
{
    ChainRunner runner;
    std::vector<GenericCP_CP*(*)(ILibBaseChain_t*, const GenericCP_InitRecord*)> factories;
    for (const ServiceRow& row : kRows)
        factories.push_back(row.mCreate);
    factories.push_back(&PrinterDevice_CreateControlPoint);
    factories.push_back(&RemoteUIServerDevice_CreateControlPoint);
    static const uint32_t kLoopback = htonl(INADDR_LOOPBACK);
    for (auto create : factories) {
        GenericCP_InitRecord init = {};
        init.mDeviceType = "urn:schemas-upnp-org:device:Printer:1";
        init.mControlPoint.mUserAgent = const_cast<char*>("OndexTest/1.0");
        init.mControlPoint.mfNoSSDP = 1;
        init.mControlPoint.mfNoNoSSDP = 1;
        init.mWebServer.bindAddressCount = 1;
        init.mWebServer.bindAddresses = &kLoopback;
        GenericCP_CP* cp = create(runner.Chain(), &init);
        ASSERT_NE(nullptr, cp);
        EXPECT_STREQ("urn:schemas-upnp-org:device:Printer:1", cp->mDeviceTypeURN);
        EXPECT_NE(nullptr, cp->mHTTPClient);
    }
    runner.Start();
    runner.Stop();   // the loop frees the control points
}
