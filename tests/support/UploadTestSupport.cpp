/*
 * Builds the SOAP answers that a scripted media server gives in upload tests, picks apart the raw
 * requests it received, and runs the fixture that connects this device to a control-point stack. A
 * test calls Start first, which leaves the discovered server in mServer, and then NewItem, which
 * passes that server on. The completion handler set in the constructor sorts results into
 * mCreated, mNotices and mContainers while mHost is pumped. The wait methods pump until those
 * lists or an item's state show what they look for.
 */
#include "support/UploadTestSupport.h"

#include <fstream>
#include <strings.h>

#include "UPnP/ControlPoint/MediaServer/UploadControllerCommands.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/TransferTestSupport.h"

namespace {
// An empty value yields no attribute at all, and the leading space lets the result follow directly
// on the previous attribute. The value goes in unescaped, so it must already be valid inside
// double quotes.
std::string Attribute(const std::string& aName, const std::string& aValue)
{
    return aValue.empty() ? std::string() : " " + aName + "=\"" + aValue + "\"";
}
} // namespace

std::string UploadDIDL(const std::string& anObjects)
{
    return "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
           "xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\">" +
           anObjects + "</DIDL-Lite>";
}

std::string CreateAnswer::Json() const
{
    std::string res = mLeadingResources;
    // With mResources at 0 the item carries just mLeadingResources, or no res element when that is
    // empty too.
    for (int i = 0; i < mResources; ++i)
        res += "<res protocolInfo=\"" + mProtocolInfo + "\" importUri=\"" + mImportURI + "\"" +
               Attribute("dlna:resumeUpload", mResume) + "></res>";
    std::string didl = UploadDIDL("<item id=\"" + mObjectID + "\" parentID=\"7\" restricted=\"0\"><dc:title>t</dc:title>"
                            "<upnp:class>object.item.audioItem</upnp:class>" +
                            res + "</item>");
    // The DIDL-Lite document travels as text inside Result, so its markup has to be escaped here.
    return Response({{"ObjectID", mObjectID}, {"Result", XmlEscape(didl)}});
}

std::string ResumeAnswer(const std::string& anUploadedSize, const std::string& anObjectID)
{
    std::string didl = UploadDIDL("<item id=\"" + anObjectID + "\" parentID=\"7\" restricted=\"0\"><dc:title>t</dc:title>"
                            "<upnp:class>object.item.audioItem</upnp:class><res protocolInfo=\"http-get:*:audio/"
                            "wav:*\" dlna:resumeUpload=\"1\"" +
                            Attribute("dlna:uploadedSize", anUploadedSize) + ">http://x/y</res></item>");
    return ResultAnswer(didl, 1, 1);
}

std::string UploadedBody(const std::string& aRaw)
{
    std::string body = RequestBody(aRaw);
    if (RequestHeader(aRaw, "Transfer-Encoding").find("chunked") == std::string::npos)
        return body;
    std::vector<size_t> sizes;
    std::string data;
    // Broken framing gives a marker text instead of an empty string, so a test cannot mistake it
    // for an empty upload.
    return ParseChunkedBody(body, &sizes, &data) ? data : std::string("<broken chunks>");
}

std::string RequestHeader(const std::string& aRaw, const std::string& aName)
{
    size_t end = aRaw.find("\r\n\r\n");
    size_t at = aRaw.find("\r\n");
    // Each pass starts at the CRLF before a header line, which skips the request line, and stops
    // at the empty line. For "POST / HTTP/1.1", "Host: a" and the empty line, at is 15, next and
    // end are both 24, and the 7 characters from 17 on are the header.
    while (at != std::string::npos && at < end) {
        size_t next = aRaw.find("\r\n", at + 2);
        std::string line = aRaw.substr(at + 2, next - at - 2);
        size_t colon = line.find(':');
        // Comparing the colon's position with the name's length rejects names that merely begin
        // with aName.
        if (colon != std::string::npos && colon == aName.size() &&
            strncasecmp(line.c_str(), aName.c_str(), aName.size()) == 0) {
            size_t v = line.find_first_not_of(' ', colon + 1);
            return v == std::string::npos ? std::string() : line.substr(v);
        }
        at = next;
    }
    return std::string();
}

UploadFixture::UploadFixture(const std::string& aConfig) : mHost(aConfig)
{
    mParsers.AddStandardParsers(0);
    mModule = new UPnPUploadControllerModule(&mHost.Stack(), &mParsers, "Stack.ini");
    mHost.mOnCompletion = [this](UPnPCommand* aCommand) {
        if (aCommand->mCommandID == kCmdUploadControllerCreateContainer_ID) {
            CmdUploadControllerCreateContainer* c = static_cast<CmdUploadControllerCreateContainer*>(aCommand);
            ContainerSeen seen;
            seen.mUniqueID = c->mUniqueID;
            seen.mObjectID = c->mObjectID.c_str();
            seen.mContainerID = c->mContainerID.c_str();
            // Both the flag and the title are kept, because a missing entry and an entry without a
            // title both leave mTitle empty.
            seen.mfEntry = c->mEntryData != nullptr;
            const char* title = c->mEntryData != nullptr ? zoPackedData_GetData(c->mEntryData, 0, 0) : nullptr;
            seen.mTitle = title != nullptr ? title : "";
            mContainers.push_back(seen);
            return;
        }
        if (aCommand->mCommandID != kCmdUploadControllerItemState_ID)
            return;
        CmdUploadControllerItemState* state = static_cast<CmdUploadControllerItemState*>(aCommand);
        // A device handle marks the answer to a creation, which NewItem waits for; without one the
        // command is a state notice. The notice stores the state as read while it is handled.
        if (aCommand->mDeviceHandle != nullptr)
            mCreated.push_back(state->mItem);
        else
            mNotices.push_back(state->mItem->GetState());
    };
}

UploadFixture::~UploadFixture()
{
    // Stopping in the destructor body comes before any member is destroyed, so the lists that the
    // completion handler fills still exist.
    mHost.Stack().stop();
}

void UploadFixture::Start(const std::string& aPostAnswers, const std::string& aContentDirectory,
                          const std::string& aPostDefault)
{
    mScript.mRoot = "mediaserver/rootDescAll.xml";
    mScript.mContentDirectory = aContentDirectory;
    std::string spec = mScript.Spec();
    // The last character of the spec is cut off and a new brace closes the extended object, so
    // Spec() must end exactly in its closing brace and hold at least one key. For example, {"a":
    // 1} becomes {"a": 1, "answers": [], "default": {"status": 200}}.
    spec = spec.substr(0, spec.size() - 1) + ", \"answers\": " + aPostAnswers + ", \"default\": " + aPostDefault +
           "}";
    // A failing ASSERT leaves just this method; the calling test goes on unless it checks for a
    // fatal failure.
    ASSERT_TRUE(mDevice.Start(spec)) << mDevice.Error();
    ASSERT_TRUE(mHost.Stack().start());
    mHost.Add(kServerUDN, mDevice.Url("/rootDesc.xml"));
    ASSERT_TRUE(mHost.Pump([&] { return mHost.Count(kCmdContentServerAdded_ID) > 0; }));
    mServer = mHost.Server(kServerUDN);
    ASSERT_NE(nullptr, mServer);
}

zoRef<UPnPUploadControllerItem> UploadFixture::NewItem(const std::string& aPath, const std::string& aContainerID,
                                                       const std::string& aCreateClassList, unsigned long aNumber)
{
    // Comparing with the earlier count keeps items created before from ending the wait. On a
    // time-out the result is a null reference.
    size_t before = mCreated.size();
    mModule->CreateChildItem(mServer, aPath.c_str(), aNumber, aContainerID.c_str(), aCreateClassList.c_str());
    mHost.Pump([&] { return mCreated.size() > before; });
    return mCreated.size() > before ? mCreated.back() : zoRef<UPnPUploadControllerItem>();
}

bool UploadFixture::WaitState(const zoRef<UPnPUploadControllerItem>& anItem, int aState, int aTimeoutMs)
{
    // The state is read only when the predicate runs, so one that the item passes through in
    // between can be missed.
    return mHost.Pump([&] { return anItem->GetState() == aState; }, aTimeoutMs);
}

int UploadFixture::WaitSettled(const zoRef<UPnPUploadControllerItem>& anItem, int aTimeoutMs)
{
    mHost.Pump(
        [&] {
            int s = anItem->GetState();
            return s == UPnPUploadControllerItem::kState_Uploaded || s == UPnPUploadControllerItem::kState_Failed ||
                   s == UPnPUploadControllerItem::kState_Paused || s == UPnPUploadControllerItem::kState_Aborted;
        },
        aTimeoutMs);
    // After a time-out this is whatever state the item is in, so callers must compare it.
    return anItem->GetState();
}

std::vector<std::string> UploadFixture::Requests(const std::string& aPrefix) const
{
    std::vector<std::string> out;
    for (const std::string& r : mDevice.Requests()) {
        if (r.compare(0, aPrefix.size(), aPrefix) == 0)
            out.push_back(r);
    }
    return out;
}

size_t UploadFixture::ActionCount(const std::string& anAction) const
{
    size_t count = 0;
    for (const std::string& r : mDevice.Requests())
        count += r.find("#" + anAction + "\"") != std::string::npos ? 1 : 0;
    return count;
}

std::string UploadFixture::ActionBody(const std::string& anAction) const
{
    std::string last;
    for (const std::string& r : mDevice.Requests()) {
        if (r.find("#" + anAction + "\"") != std::string::npos)
            last = r;
    }
    // The cut begins at the action element and relies on the prefix u; what follows the element in
    // the request stays in the result.
    size_t at = last.find("<u:" + anAction);
    return at == std::string::npos ? std::string() : last.substr(at);
}

std::string UploadFixture::WriteFile(const std::string& aName, const std::string& aContent)
{
    return mDir.Write(aName, aContent);
}

std::string SmallWav(size_t aSamples)
{
    std::string data;
    for (size_t i = 0; i < aSamples; ++i) {
        // The sign flips every 10 samples, a period of 20, which is a 400 Hz square wave at 8000
        // samples a second.
        int16_t v = ((i / 10) % 2) ? 8000 : -8000;
        data.append(reinterpret_cast<const char*>(&v), 2);
    }
    // The bytes are copied in the host's order, so the header is right on little-endian machines.
    // The explicit lengths keep zero bytes in the string.
    auto u32 = [](uint32_t x) { return std::string(reinterpret_cast<const char*>(&x), 4); };
    auto u16 = [](uint16_t x) { return std::string(reinterpret_cast<const char*>(&x), 2); };
    // The RIFF size leaves out its own first 8 bytes: 8000 samples make 16000 data bytes, a size
    // field of 16036 and a file of 16044 bytes.
    return "RIFF" + u32(36 + (uint32_t)data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) +
           u32(16000) + u16(2) + u16(16) + "data" + u32((uint32_t)data.size()) + data;
}
