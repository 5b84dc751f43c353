#ifndef TESTS_UPNP_CONTROLPOINT_SCHEDULEDRECORDING_RECORDINGSERVER_H
#define TESTS_UPNP_CONTROLPOINT_SCHEDULEDRECORDING_RECORDINGSERVER_H

// A recording media server on the scripted fake device (ContentDirectory,
// ConnectionManager and ScheduledRecording:1) and a host whose stack holds
// the content-server and scheduled-recording modules.

#include <gtest/gtest.h>

#include <string>

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/ScheduledRecording/ScheduledRecordingControlPointModule.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/FakeServerScript.h"

class RecordingServerTest : public ::testing::Test {
protected:
    RecordingServerTest()
    {
        mScript.mRoot = "mediaserver/rootDescAll.xml";
        mModule = new UPnPScheduledRecordingControlPointModule(&mHost.Stack(), "Stack.ini");
    }

    static std::string Route(const std::string& aPath, const std::string& aFile)
    {
        return "\"" + aPath + "\": {\"file\": \"" + aFile + "\"}";
    }
    static std::string Granted(const std::string& aPath, const std::string& aSID)
    {
        return "\"" + aPath + "\": {\"headers\": [[\"SID\", \"" + aSID + "\"], [\"TIMEOUT\", \"Second-1800\"]]}";
    }
    void UseFullService() { mScript.mExtraRoutes.push_back(Route("/ScheduledRecording.xml", "mediaserver/ScheduledRecordingFull.xml")); }

    // True when the server was announced.
    bool Announce()
    {
        if (!mDevice.Start(mScript.Spec()) || !mHost.Stack().start())
            return false;
        mHost.Add(kServerUDN, mDevice.Url("/rootDesc.xml"));
        if (!mHost.Pump([&] { return mHost.Count(kCmdContentServerAdded_ID) > 0; }))
            return false;
        mServer = mHost.Server(kServerUDN);
        return mServer != nullptr;
    }

    size_t Requests(const std::string& anAction) const
    {
        size_t n = 0;
        for (const std::string& r : mDevice.Requests())
            n += r.find("ScheduledRecording:1#" + anAction + "\"") != std::string::npos ? 1 : 0;
        return n;
    }

    // The action element's content of the first request for anAction.
    std::string Arguments(const std::string& anAction) const
    {
        for (const std::string& r : mDevice.Requests()) {
            if (r.find("SOAPACTION: \"urn:schemas-upnp-org:service:ScheduledRecording:1#" + anAction + "\"") ==
                    std::string::npos &&
                r.find("SOAPACTION:\"urn:schemas-upnp-org:service:ScheduledRecording:1#" + anAction + "\"") ==
                    std::string::npos)
                continue;
            size_t at = r.find("<u:" + anAction);
            if (at == std::string::npos)
                return "<no action element>";
            size_t open = r.find('>', at);
            if (r[open - 1] == '/')
                return "";
            size_t close = r.find("</u:" + anAction, open);
            return r.substr(open + 1, close - open - 1);
        }
        return "<not sent>";
    }

    FakeServerScript mScript;
    FakeDevice mDevice;
    ServerStack mHost;
    UPnPScheduledRecordingControlPointModule* mModule = nullptr;
    UPnPContentServer* mServer = nullptr;
};

#endif
