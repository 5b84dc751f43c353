/*
 * Runs a table of HTTP statuses and SOAP bodies through GenericCP_GetErrorCode. The result is the
 * errorCode of the fault when that is a number from 1 to 2147483647, and otherwise the HTTP status
 * handed in.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The argument lands directly under Envelope, so each case brings its own Body element and can
// also supply two of them.
std::string Fault(const std::string& aInsideBody)
{
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">" + aInsideBody + "</s:Envelope>";
}

// The blanks around 718 are part of the test: the number must be read despite them.
const char* const kDetail718 =
    "<s:Body><s:Fault><faultcode>s:Client</faultcode><detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\">"
    "<errorCode> 718 </errorCode></UPnPError></detail></s:Fault></s:Body>";

} // namespace

TEST(GenericCPSOAPFault, ErrorCodes)
{
    // The out-of-range code 4294967295 would turn into -1 if it were cut to 32 signed bits; status
    // 500 is expected instead.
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
        // Neither success (0) nor one of the stack's negative statuses.
        {"code 0", 500, Fault("<s:Body><s:Fault><detail><UPnPError><errorCode>0</errorCode></UPnPError></detail>"
                              "</s:Fault></s:Body>"),
         500},
        {"code past 32-bit signed", 500,
         Fault("<s:Body><s:Fault><detail><UPnPError><errorCode>4294967295</errorCode></UPnPError></detail>"
               "</s:Fault></s:Body>"),
         500},
        {"largest code", 500,
         Fault("<s:Body><s:Fault><detail><UPnPError><errorCode>2147483647</errorCode></UPnPError></detail>"
               "</s:Fault></s:Body>"),
         2147483647},
        {"no detail", 501, Fault("<s:Body><s:Fault><faultcode>s:Server</faultcode></s:Fault></s:Body>"), 501},
        {"no body", 404, "", 404},
        {"second Body not searched", 500, Fault(std::string("<s:Body><x/></s:Body>") + kDetail718), 500},
        {"not xml", 503, "<html>Service Unavailable", 503},
        {"plain html", 503, "<html><body>busy</body></html>", 503},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        // An empty body is passed as a null pointer with length 0, which must give back the
        // status, as 404 does for "no body".
        EXPECT_EQ(GenericCP_GetErrorCode(c.mStatus, c.mBody.empty() ? nullptr : c.mBody.data(), (int)c.mBody.size()),
                  c.mExpected);
    }
}
