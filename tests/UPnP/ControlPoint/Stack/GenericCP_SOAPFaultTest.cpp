#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Fault(const std::string& aInsideBody)
{
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">" + aInsideBody + "</s:Envelope>";
}

const char* const kDetail718 =
    "<s:Body><s:Fault><faultcode>s:Client</faultcode><detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\">"
    "<errorCode> 718 </errorCode></UPnPError></detail></s:Fault></s:Body>";

} // namespace

TEST(GenericCPSOAPFault, ErrorCodes)
{
    struct Case {
        const char* mName;
        int mStatus;
        std::string mBody;
        int mExpected;
    } cases[] = {
        {"real minidlna fault", 500, ReadDeviceFixture("minidlna/fault-browse.xml"), 402},
        {"handmade fault", 500, ReadDeviceFixture("handmade/fault-718.xml"), 718},
        {"code with blanks", 500, Fault(kDetail718), 718},
        {"code not a number", 500,
         Fault("<s:Body><s:Fault><detail><UPnPError><errorCode>abc</errorCode></UPnPError></detail></s:Fault>"
               "</s:Body>"),
         500},
        {"no detail", 501, Fault("<s:Body><s:Fault><faultcode>s:Server</faultcode></s:Fault></s:Body>"), 501},
        {"no body", 404, "", 404},
        {"second Body not searched", 500, Fault(std::string("<s:Body><x/></s:Body>") + kDetail718), 500},
        {"not xml", 503, "<html>Service Unavailable", 503},
        {"plain html", 503, "<html><body>busy</body></html>", 503},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(GenericCP_GetErrorCode(c.mStatus, c.mBody.empty() ? nullptr : c.mBody.data(), (int)c.mBody.size()),
                  c.mExpected);
    }
}

TEST(GenericCPSOAPFault, ValidateServiceAction)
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
    EXPECT_EQ(GenericCP_ValidateServiceAction(cds, "GetSortCapabilitiesSpec"), 0);
    std::string scpd = ReadDeviceFixture("minidlna/ContentDir.xml");
    GenericCP_ProcessSCPD(scpd.data(), (int)scpd.size(), cds);
    EXPECT_EQ(GenericCP_ValidateServiceAction(cds, "Browse"), 0);
    EXPECT_EQ(GenericCP_HasAction(cds, "Browse"), -1);
    EXPECT_EQ(GenericCP_ValidateServiceAction(cds, "FreeFormQuery"), -13);
    EXPECT_EQ(GenericCP_ValidateServiceAction(nullptr, "Browse"), -4);
    EXPECT_EQ(GenericCP_HasAction(nullptr, "Browse"), 0);
    DestroyTestDevice(d);
}
