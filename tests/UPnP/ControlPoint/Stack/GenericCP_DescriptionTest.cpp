/*
 * Feeds real, handmade and damaged description documents to the parser and checks the device and
 * service records that come out. Each parse names the UDN it looks for, and the matching device is
 * found even when it is embedded in others. References in the document become absolute URLs on the
 * way, using URLBase or else the location. A refused document gives null. An accepted device stays
 * tracked by the control point until DestroyTestDevice, so the tests end each one that way, and
 * several check that the count returns to 0.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/zoLog/zoMemory.h"
#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Follows the links from the first service on, so the expected lists below check the order as well
// as the contents.
std::vector<std::string> ServiceTypes(UPnPDevice* aDevice)
{
    std::vector<std::string> types;
    for (UPnPService* s = aDevice->mFirstService; s != nullptr; s = s->mNext)
        types.push_back(s->mServiceType);
    return types;
}

// Wraps aInside in a device whose UDN is fixed to u-1, so callers have to ask for that UDN.
// aBeforeDevice lands between root and device, where URLBase belongs.
std::string Minimal(const std::string& aInside, const std::string& aBeforeDevice = "")
{
    return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">" + aBeforeDevice +
           "<device><UDN>uuid:u-1</UDN>" + aInside + "</device></root>";
}

// The URLs use different relative forms on purpose: "/c" is resolved against the host, "s.xml"
// against the directory of the base.
const char* const kOneService =
    "<serviceList><service><serviceType>urn:x:service:S:1</serviceType><SCPDURL>s.xml</SCPDURL>"
    "<controlURL>/c</controlURL><eventSubURL>e</eventSubURL></service></serviceList>";

} // namespace

TEST(GenericCPDescription, MiniDlnaMediaServer)
{
    BareControlPoint cp;
    UPnPDevice* d = cp.Parse(ReadDeviceFixture("minidlna/rootDesc.xml"), "4d696e69-444c-164e-9d41-b827eb000001",
                             "http://127.0.0.1:8200/rootDesc.xml");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->mFriendlyName, "Ondex Test Server");
    EXPECT_STREQ(d->mDeviceType, "urn:schemas-upnp-org:device:MediaServer:1");
    EXPECT_STREQ(d->mUDN, "4d696e69-444c-164e-9d41-b827eb000001");
    EXPECT_STREQ(d->mManufacturer, "Justin Maggard");
    EXPECT_STREQ(d->mModelNumber, "1.3.0");
    EXPECT_STREQ(d->mSerialNumber, "00000000");
    EXPECT_STREQ(d->mDLNADocuments, "DMS-1.50");
    // Texts without content are empty strings and not null, so they can be read without a null
    // check.
    EXPECT_STREQ(d->mDLNACapabilities, "");
    EXPECT_STREQ(d->mUPC, "");
    EXPECT_STREQ(d->mPresentationURL, "http://127.0.0.1:8200/");
    EXPECT_STREQ(d->mLocationURL, "http://127.0.0.1:8200/rootDesc.xml");
    EXPECT_STREQ(d->mLocalInterfaceAddress, "10.0.0.2");
    EXPECT_STREQ(d->mServerText, "Linux UPnP/1.0 Test/1");
    EXPECT_EQ(d->mMaxAge, 1800u);
    EXPECT_EQ(d->mMaxVersion, 1u);
    // A parsed device starts without references, which is why the test destroys it directly
    // instead of releasing it.
    EXPECT_EQ(d->mReferenceCount, 0);
    // Reverse description order.
    EXPECT_EQ(ServiceTypes(d), (std::vector<std::string>{"urn:microsoft.com:service:X_MS_MediaReceiverRegistrar:1",
                                                         "urn:schemas-upnp-org:service:ConnectionManager:1",
                                                         "urn:schemas-upnp-org:service:ContentDirectory:1"}));
    // The first service of the document is the last in the list, hence two steps from the head to
    // ContentDirectory.
    UPnPService* cds = d->mFirstService->mNext->mNext;
    EXPECT_STREQ(cds->mServiceTypeNoVersion, "urn:schemas-upnp-org:service:ContentDirectory");
    EXPECT_STREQ(cds->mServiceID, "urn:upnp-org:serviceId:ContentDirectory");
    EXPECT_STREQ(cds->mControlURL, "http://127.0.0.1:8200/ctl/ContentDir");
    EXPECT_STREQ(cds->mEventURL, "http://127.0.0.1:8200/evt/ContentDir");
    EXPECT_STREQ(cds->mSCPDURL, "http://127.0.0.1:8200/ContentDir.xml");
    EXPECT_EQ(cds->mDevice, d);
    // No subscription has been made, so there is no id yet.
    EXPECT_EQ(cds->mSID, nullptr);
    EXPECT_EQ(cp.TrackedDevices(), 1);
    DestroyTestDevice(d);
    EXPECT_EQ(cp.TrackedDevices(), 0);
}

TEST(GenericCPDescription, GMediaRenderRenderer)
{
    BareControlPoint cp;
    UPnPDevice* d = cp.Parse(ReadDeviceFixture("gmediarender/description.xml"),
                             "6d656469-6172-656e-6465-720000000001", "http://10.0.0.9:49494/description.xml");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->mFriendlyName, "Ondex Test Renderer");
    EXPECT_STREQ(d->mManufacturer, "Ivo Clarysse, Henner Zeller");
    // An empty presentationURL resolves to the base.
    EXPECT_STREQ(d->mPresentationURL, "http://10.0.0.9:49494/");
    EXPECT_EQ(ServiceTypes(d), (std::vector<std::string>{"urn:schemas-upnp-org:service:RenderingControl:1",
                                                         "urn:schemas-upnp-org:service:ConnectionManager:1",
                                                         "urn:schemas-upnp-org:service:AVTransport:1"}));
    EXPECT_STREQ(d->mFirstService->mSCPDURL, "http://10.0.0.9:49494/upnp/rendercontrolSCPD.xml");
    DestroyTestDevice(d);
}

TEST(GenericCPDescription, EmbeddedDeviceWithURLBaseAndLateUDN)
{
    BareControlPoint cp;
    std::string doc = ReadDeviceFixture("handmade/embedded.xml");
    UPnPDevice* d = cp.Parse(doc, "renderer-0003");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->mUDN, "renderer-0003");
    EXPECT_STREQ(d->mFriendlyName, "Box & Renderer");
    EXPECT_STREQ(d->mManufacturer, "Ondex Labs");
    // Several DLNA documents of one device are kept in one comma-separated text.
    EXPECT_STREQ(d->mDLNADocuments, "M-DMR-1.50,DMR-1.50");
    EXPECT_STREQ(d->mDLNACapabilities, "playcontainer-0-1");
    EXPECT_EQ(d->mMaxBGMCount, 12u);
    EXPECT_EQ(d->mMaxVersion, 2u);
    // URLBase "http://192.168.1.20:8080" gets its "/"; "/index.html" goes under the host.
    EXPECT_STREQ(d->mPresentationURL, "http://192.168.1.20:8080/index.html");
    ASSERT_EQ(ServiceTypes(d), (std::vector<std::string>{"urn:schemas-upnp-org:service:RenderingControl:2",
                                                         "urn:schemas-upnp-org:service:AVTransport:1"}));
    UPnPService* rcs = d->mFirstService;
    UPnPService* avt = rcs->mNext;
    EXPECT_STREQ(rcs->mServiceID, "");
    EXPECT_STREQ(rcs->mControlURL, "http://192.168.1.20:8080/ctl/rcs");
    // The highest supported version is kept apart from the service type, which still ends in ":1".
    EXPECT_EQ(avt->mMaxVersion, 3u);
    EXPECT_STREQ(avt->mServiceType, "urn:schemas-upnp-org:service:AVTransport:1");
    // The ampersand is an entity in XML text and arrives here as the plain character.
    EXPECT_STREQ(avt->mControlURL, "http://192.168.1.20:8080/ctl/avt?x=a&y=b");
    EXPECT_STREQ(avt->mEventURL, "http://192.168.1.21:9000/evt/avt");
    EXPECT_STREQ(avt->mSCPDURL, "http://192.168.1.20:8080/scpd/avt.xml");
    DestroyTestDevice(d);

    // The same document read for its outer device gives that device's own service and none of
    // those of the embedded devices.
    UPnPDevice* root = cp.Parse(doc, "root-0001");
    ASSERT_NE(root, nullptr);
    // A version that is not a number counts as 1.
    EXPECT_EQ(root->mMaxVersion, 1u);  // "abc"
    EXPECT_EQ(ServiceTypes(root), (std::vector<std::string>{"urn:schemas-upnp-org:service:Root:1"}));
    DestroyTestDevice(root);

    UPnPDevice* deep = cp.Parse(doc, "deep-0003");
    ASSERT_NE(deep, nullptr);
    EXPECT_STREQ(deep->mFriendlyName, "Deep");
    // A device without services is accepted and has a null list.
    EXPECT_EQ(deep->mFirstService, nullptr);
    DestroyTestDevice(deep);
}

TEST(GenericCPDescription, IncompleteServiceIsSkippedAndTheDeviceReadOn)
{
    BareControlPoint cp;
    LogCapture capture;
    UPnPDevice* d = cp.Parse(ReadDeviceFixture("handmade/broken-service.xml"), "broken-0001");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(capture.Has("Failed processing device theNode, we are in trouble\n"));
    // The incomplete service between these two is left out and the order stays reversed. The model
    // name below follows the service list in the document, so it shows that reading went on after
    // the failure.
    EXPECT_EQ(ServiceTypes(d), (std::vector<std::string>{"urn:x:service:C:1", "urn:x:service:A:1"}));
    EXPECT_STREQ(d->mModelName, "After The List");
    DestroyTestDevice(d);
}

TEST(GenericCPDescription, BaseURLFromTheLocation)
{
    // In the first case the location has slashes in its query. The directory is taken from the
    // path before the question mark, "/dev/", so "s.xml" becomes "/dev/s.xml" while "/c" goes
    // directly under the host.
    struct Case {
        const char* mLocation;
        // Null leaves the element out. A filled URLBase replaces host, port and directory of the
        // location; an empty one counts as absent, and the location is used.
        const char* mURLBase;
        const char* mControl;
        const char* mSCPD;
        const char* mPresentation;
    } cases[] = {
        {"http://10.1.1.1:80/dev/desc.xml?a=/b/c", nullptr, "http://10.1.1.1:80/c", "http://10.1.1.1:80/dev/s.xml",
         "http://10.1.1.1:80/p.html"},
        {"http://10.1.1.1:5000/desc.xml", nullptr, "http://10.1.1.1:5000/c", "http://10.1.1.1:5000/s.xml",
         "http://10.1.1.1:5000/p.html"},
        {"http://10.1.1.1:5000/desc.xml", "<URLBase>http://10.2.2.2:7/dev/</URLBase>", "http://10.2.2.2:7/c",
         "http://10.2.2.2:7/dev/s.xml", "http://10.2.2.2:7/p.html"},
        {"http://10.1.1.1:5000/a/desc.xml", "<URLBase></URLBase>", "http://10.1.1.1:5000/c",
         "http://10.1.1.1:5000/a/s.xml", "http://10.1.1.1:5000/p.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mLocation);
        BareControlPoint cp;
        std::string doc = Minimal(std::string("<presentationURL>/p.html</presentationURL>") + kOneService,
                                  c.mURLBase != nullptr ? c.mURLBase : "");
        UPnPDevice* d = cp.Parse(doc, "u-1", c.mLocation);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->mFirstService->mControlURL, c.mControl);
        EXPECT_STREQ(d->mFirstService->mSCPDURL, c.mSCPD);
        EXPECT_STREQ(d->mPresentationURL, c.mPresentation);
        DestroyTestDevice(d);
    }
}

TEST(GenericCPDescription, AbsoluteURLRules)
{
    struct Case {
        // An empty reference gives the base itself. "http:/" lacks the second slash, so it does
        // not count as absolute and is appended like a relative name.
        const char* mReference;
        const char* mExpected;
    } cases[] = {
        {"http://1.2.3.4:9/x", "http://1.2.3.4:9/x"},
        {"/ctl", "http://10.0.0.1:8080/ctl"},
        {"ctl", "http://10.0.0.1:8080/dev/ctl"},
        {"", "http://10.0.0.1:8080/dev/"},
        {"http:/", "http://10.0.0.1:8080/dev/http:/"},
    };
    for (const auto& c : cases) {
        // The reference is passed with its length, and the result is a new string that the caller
        // frees with zoFree.
        char* url = GenericCP_MakeAbsoluteURL("http://10.0.0.1:8080/dev/", c.mReference, (int)strlen(c.mReference));
        EXPECT_STREQ(url, c.mExpected) << c.mReference;
        zoFree(url);
    }
}

TEST(GenericCPDescription, RefusedDocuments)
{
    struct Case {
        const char* mName;
        // The huge document holds the maximum size in blanks plus 13 characters of tags, which
        // puts it just over the limit.
        std::string mDocument;
        const char* mUDN;
        // Null where the test expects no particular message.
        const char* mLog;
    } cases[] = {
        {"not xml", "this is not xml", "u-1", nullptr},
        {"unclosed", "<root><device><UDN>uuid:u-1</UDN></device>", "u-1", nullptr},
        {"no device", "<root><specVersion/></root>", "u-1",
         "No 'device' entry found in description for device at BaseURL: http://10.0.0.5:49152/ (stopping "
         "discover)\n"},
        {"other udn", Minimal(kOneService), "u-2",
         "UDN mismatch for device at BaseURL: http://10.0.0.5:49152/ (stopping discover) (UDN1='', UDN2='u-2')\n"},
        {"huge", "<root>" + std::string(kGenericCP_MaxDocumentSize, ' ') + "</root>", "u-1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        BareControlPoint cp;
        LogCapture capture;
        EXPECT_EQ(cp.Parse(c.mDocument, c.mUDN), nullptr);
        if (c.mLog != nullptr) {
            EXPECT_TRUE(capture.Has(c.mLog));
        }
        // A refusal must not leave a half-built device behind in the tracker.
        EXPECT_EQ(cp.TrackedDevices(), 0);
    }
}

TEST(GenericCPDescription, JoinedDLNADocumentsKeepEarlierWhenLaterIsEmpty)
{
    BareControlPoint cp;
    std::string doc = Minimal(
        "<dlna:X_DLNADOC xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">DMS-1.50</dlna:X_DLNADOC>"
        "<dlna:X_DLNADOC xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\"></dlna:X_DLNADOC>"
        "<X_DLNADOC>ignored-without-namespace</X_DLNADOC>");
    UPnPDevice* d = cp.Parse(doc, "u-1");
    ASSERT_NE(d, nullptr);
    // The empty second element neither wipes the first value nor adds a trailing comma.
    EXPECT_STREQ(d->mDLNADocuments, "DMS-1.50");
    EXPECT_EQ(d->mFirstService, nullptr);
    DestroyTestDevice(d);
}

TEST(GenericCPDescription, HostileNesting)
{
    BareControlPoint cp;
    LogCapture capture;
    // Deeper than the reader takes: refused with a log record.
    std::string deep;
    // Each round opens two elements, so this nests 600 deep below the root. The accepted document
    // further down reaches 200 plus the bottom device.
    for (int i = 0; i < 300; ++i)
        deep += "<device><deviceList>";
    std::string tail;
    for (int i = 0; i < 300; ++i)
        tail += "</deviceList></device>";
    EXPECT_EQ(cp.Parse("<root>" + deep + tail + "</root>", "u-1"), nullptr);
    // Deep but allowed: the embedded device at the bottom is found.
    std::string nested, closing;
    for (int i = 0; i < 100; ++i) {
        // Each level has a UDN of its own, so the search has to pass 100 devices that do not match
        // before it reaches the bottom one.
        nested += "<device><UDN>uuid:level-" + std::to_string(i) + "</UDN><deviceList>";
        closing = "</deviceList></device>" + closing;
    }
    UPnPDevice* d = cp.Parse("<root>" + nested + "<device><UDN>uuid:bottom</UDN><friendlyName>Bottom</friendlyName>"
                             "</device>" + closing + "</root>", "bottom");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->mFriendlyName, "Bottom");
    DestroyTestDevice(d);
    EXPECT_EQ(cp.TrackedDevices(), 0);
}

TEST(GenericCPDescription, DamagedRealDocumentsNeverBreakTheRecordKeeping)
{
    // Bytes of real documents overwritten, cut or repeated at random places.
    const std::string documents[] = {ReadDeviceFixture("minidlna/rootDesc.xml"),
                                     ReadDeviceFixture("handmade/embedded.xml")};
    // Runs parallel to documents: both are indexed by the same number.
    const char* const udns[] = {"4d696e69-444c-164e-9d41-b827eb000001", "renderer-0003"};
    // The explicit zero byte is one of the choices. sizeof counts 12 with the terminator, so an
    // index below sizeof - 1 reaches the 11 characters including that zero.
    const char kNoise[] = "<>/&;\"' =x\0";
    // A fixed seed makes each run damage the documents in the same way, so a failure can be
    // repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are shifted out
        // before the remainders are taken.
        return seed >> 8;
    };
    BareControlPoint cp;
    int parsed = 0;
    for (int round = 0; round < 300; ++round) {
        size_t which = (size_t)round % 2;
        std::string doc = documents[which];
        // One or two damages per document, few enough that a good share still parses.
        for (uint32_t k = 0, n = 1 + next() % 2; k < n; ++k) {
            size_t at = next() % doc.size();
            switch (next() % 4) {
            case 0: doc[at] = kNoise[next() % (sizeof kNoise - 1)]; break;
            case 1: doc[at] = (char)('a' + next() % 26); break;
            // Up to 39 characters. erase and substr stop at the end of the text, and at is below
            // its size, so no range check is needed.
            case 2: doc.erase(at, next() % 40); break;
            default: doc.insert(at, doc.substr(at, next() % 40)); break;
            }
            // Keeps the text from being empty, since the next round takes a remainder by its size.
            if (doc.empty())
                doc = "<";
        }
        UPnPDevice* d = cp.Parse(doc, udns[which]);
        if (d != nullptr) {
            // A damaged document may be accepted, but the device must still be the one asked for.
            EXPECT_STREQ(d->mUDN, udns[which]);
            for (UPnPService* s = d->mFirstService; s != nullptr; s = s->mNext) {
                EXPECT_NE(s->mControlURL, nullptr);
                EXPECT_NE(s->mServiceType, nullptr);
            }
            // The damaged description also serves as input for the SCPD reader. No result is
            // checked; the reader just has to survive text of the wrong kind.
            if (d->mFirstService != nullptr)
                GenericCP_ProcessSCPD(doc.data(), (int)doc.size(), d->mFirstService);
            ++parsed;
            DestroyTestDevice(d);
        }
        // Checked in each round on the same control point, so a record left behind shows up in the
        // round that caused it.
        EXPECT_EQ(cp.TrackedDevices(), 0);
    }
    // Both outcomes occur.
    EXPECT_GT(parsed, 10);
    EXPECT_LT(parsed, 290);
}
