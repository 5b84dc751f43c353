#include "support/FakeDevice.h"

#include <cstdlib>

bool FakeDevice::Start(const std::string& aSpecJson, const std::string& aBindAddress)
{
    mAddress = aBindAddress;
    return mProcess.Start("fakedevice.py", "--spec", aSpecJson, {"--bind", mAddress});
}

void FakeDevice::Stop()
{
    mProcess.Stop();
}

std::string FakeDevice::Url(const std::string& aPath) const
{
    return "http://" + mAddress + ":" + std::to_string(Port()) + aPath;
}

std::vector<std::string> FakeDevice::Requests() const
{
    std::vector<std::string> out;
    for (const PeerProcess::Record& r : mProcess.Records())
        out.push_back(r.raw);
    return out;
}

bool FakeDevice::WaitForRequests(size_t aCount, int aTimeoutMs) const
{
    return mProcess.WaitForRecords(aCount, aTimeoutMs);
}

int FakeDevice::Notify(uint16_t aPort, const std::string& aPath, const std::string& aSID, const std::string& aBody,
                       const std::string& aNT, const std::string& aNTS, const std::string& aMethod)
{
    auto field = [](const std::string& aValue) { return aValue.empty() ? std::string("null") : Quote(aValue); };
    std::string line = "{\"notify\": {\"port\": " + std::to_string(aPort) + ", \"path\": " + Quote(aPath) +
                       ", \"sid\": " + field(aSID) + ", \"nt\": " + field(aNT) + ", \"nts\": " + field(aNTS) +
                       ", \"method\": " + Quote(aMethod) + ", \"body\": " + Quote(aBody) + "}}";
    std::string answer = mProcess.Command(line);
    if (answer.compare(0, 7, "STATUS ") != 0)
        return 0;
    return atoi(answer.c_str() + 7);
}

bool FakeDevice::SendDatagram(const std::string& aHost, uint16_t aPort, const std::string& aText)
{
    return mProcess.Command("{\"ssdp\": {\"host\": " + Quote(aHost) + ", \"port\": " + std::to_string(aPort) +
                   ", \"text\": " + Quote(aText) + "}}") == "SENT";
}

std::string FakeDevice::PropertySet(const std::string& aName, const std::string& aValue)
{
    return "<?xml version=\"1.0\"?><e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\"><e:property><" +
           aName + ">" + aValue + "</" + aName + "></e:property></e:propertyset>";
}
