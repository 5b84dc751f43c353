/*
 * Checks which action names a service accepts, before and after its SCPD is read. The order
 * matters: the first answers hold just as long as GenericCP_ProcessSCPD has not filled the action
 * list.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

TEST(GenericCPActionValidation, ValidateServiceAction)
{
    BareControlPoint cp;
    std::string desc = "<root><device><UDN>uuid:v</UDN><friendlyName>Shelf</friendlyName><serviceList><service>"
                       "<serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType><SCPDURL>s"
                       "</SCPDURL><controlURL>c</controlURL><eventSubURL>e</eventSubURL></service></serviceList>"
                       "</device></root>";
    UPnPDevice* d = cp.Parse(desc, "v");
    ASSERT_NE(d, nullptr);
    UPnPService* cds = d->mFirstService;
    // A service whose SCPD answered 404 has no actions.
    LogCapture capture;
    EXPECT_EQ(GenericCP_ValidateServiceAction(cds, "Browse"), -13);
    EXPECT_TRUE(capture.Has("Function 'Browse' is not available in service "
                            "'urn:schemas-upnp-org:service:ContentDirectory:1' of device 'Shelf'\n"));
    // Accepted even while the service has no actions, unlike Browse just above.
    EXPECT_EQ(GenericCP_ValidateServiceAction(cds, "GetSortCapabilitiesSpec"), 0);
    std::string scpd = ReadDeviceFixture("minidlna/ContentDir.xml");
    GenericCP_ProcessSCPD(scpd.data(), (int)scpd.size(), cds);
    EXPECT_EQ(GenericCP_ValidateServiceAction(cds, "Browse"), 0);
    // The two calls signal success differently: validation returns 0 for an accepted action and a
    // negative code otherwise, while this one returns -1 for yes and 0 for no. A null service
    // gives -4 and 0.
    EXPECT_EQ(GenericCP_HasAction(cds, "Browse"), -1);
    EXPECT_EQ(GenericCP_ValidateServiceAction(cds, "FreeFormQuery"), -13);
    EXPECT_EQ(GenericCP_ValidateServiceAction(nullptr, "Browse"), -4);
    EXPECT_EQ(GenericCP_HasAction(nullptr, "Browse"), 0);
    DestroyTestDevice(d);
}
