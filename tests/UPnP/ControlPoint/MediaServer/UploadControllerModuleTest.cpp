// The upload module: what it reads of local files, the defaults and class
// rules of its creation requests, its container and removal commands on the
// scripted fake server (the SOAP bodies they send), and its refusals.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/UploadControllerCommands.h"
#include "UPnP/ControlPoint/MediaServer/UploadControllerItem.h"
#include "UPnP/ControlPoint/MediaServer/UploadControllerModule.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/CmdSearchDevices.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zo/zoMediaInfo.h"
#include "platform/zo/zoPathName.h"
#include "platform/zoMediaParser/zoMediaParser.h"
#include "platform/zoMediaParser/zoMediaParserStream.h"
#include "support/UploadTestSupport.h"

namespace {

// Reading local files and matching classes are tested by direct calls, while creations, containers
// and removals run as commands against the scripted server. A command's outcome is taken from what
// the host saw at its completion and looked up by unique ID, because the command itself is deleted
// by then. What went over the wire is read from the server's record, and unchanged request counts
// show that a refusal was made locally. Items add their own state and error to this, as their
// failures may come after Start has already answered true.
typedef UPnPUploadControllerItem Item;

std::string Fixture(const std::string& aName)
{
    return std::string(ONDEX_TESTS_DIR) + "/fixtures/media/" + aName;
}

// Recognises every file and names nothing but its class and size.
class BareParser : public zoMediaParser {
public:
    const char* GetName() const override { return "bare"; }
    // Answers true for any content and sets just the class and the size, so GetFileInfo has to
    // fill in the rest itself. The class name "item" comes out of it as "object.item".
    bool Parse(zoMediaParserStream& aStream, zoMediaInfo& anInfo) override
    {
        anInfo.Set("cn", "item");
        anInfo.Set("fs", (uint64_t)aStream.GetSize());
        return true;
    }
};

class UploadModuleTest : public UploadFixture {
protected:
    zoPathName Path(const std::string& aText)
    {
        zoPathName path;
        path.MakeFilePath(aText.c_str());
        return path;
    }

    // Takes the ID and not the command, whose pointer is no longer valid after completion. The
    // result is null if the command has not completed when the pump gives up.
    const ServerSeen* Wait(unsigned long aUniqueID)
    {
        mHost.Pump([&] { return mHost.ByUniqueID(aUniqueID) != nullptr; });
        return mHost.ByUniqueID(aUniqueID);
    }
};

TEST_F(UploadModuleTest, GetFileInfoTable)
{
    std::string unknown = WriteFile("data.bin", std::string(4096, '\x5a'));
    struct Case {
        std::string mPath;
        bool mRecognised;
        const char* mClass;
        const char* mProtocolInfoPrefix;
        const char* mTitle;
    };
    const Case cases[] = {
        {Fixture("wav_5s.wav"), true, "object.item.audioItem.musicTrack", "*:*:audio/wav:*", "wav_5s"},
        {Fixture("mp3_5s.mp3"), true, "object.item.audioItem.musicTrack", "*:*:audio/mpeg:DLNA.ORG_PN=MP3",
         "mp3_5s"},
        {Fixture("photo.jpg"), true, "object.item.imageItem.photo", "*:*:image/jpeg:DLNA.ORG_PN=JPEG_", "photo"},
        {unknown, false, "", "", ""},
        {mDir.File("missing.wav"), false, "", "", ""},
    };
    for (const Case& c : cases) {
        // The outputs start with values that no file gives. For a file that is missing or not
        // recognised they must come back empty and 0, so a caller never reads leftovers from an
        // earlier call.
        zoCString objectClass("x"), title("x"), protocolInfo("x");
        long long size = -5;
        EXPECT_EQ(c.mRecognised, mModule->GetFileInfo(Path(c.mPath), objectClass, title, protocolInfo, &size))
            << c.mPath;
        EXPECT_EQ(std::string(c.mClass), objectClass.c_str()) << c.mPath;
        EXPECT_EQ(std::string(c.mTitle), title.c_str()) << c.mPath;
        // Only the beginning is compared, since the rest of a DLNA profile is not fixed by the
        // table. An empty prefix matches any text at position 0, which is why an unrecognised file
        // needs the separate check below.
        EXPECT_EQ(0u, std::string(protocolInfo.c_str()).find(c.mProtocolInfoPrefix)) << protocolInfo.c_str();
        if (!c.mRecognised) {
            EXPECT_TRUE(protocolInfo.IsEmpty());
        }
        EXPECT_EQ(c.mRecognised ? (long long)ScratchDir::Read(c.mPath).size() : 0LL, size) << c.mPath;
    }

    // A media information without "mt" and "dl".
    zoMediaParserManager bare;
    bare.AddParser(new BareParser);
    UPnPStack stack(nullptr, nullptr, nullptr, "Stack.ini");
    UPnPUploadControllerModule* module = new UPnPUploadControllerModule(&stack, &bare, "Stack.ini");
    zoCString objectClass, title, protocolInfo;
    long long size = 0;
    // This is the same data.bin that the fixture's module did not recognise. With no MIME type
    // from the parser the module falls back to application/octet-stream, and with no title it
    // takes the file name without its extension.
    EXPECT_TRUE(module->GetFileInfo(Path(unknown), objectClass, title, protocolInfo, &size));
    EXPECT_STREQ("*:*:application/octet-stream:*", protocolInfo.c_str());
    EXPECT_STREQ("object.item", objectClass.c_str());
    EXPECT_STREQ("data", title.c_str());
    EXPECT_EQ(4096, size);
}

TEST_F(UploadModuleTest, CreateClassListTable)
{
    const std::string def = UPnPUploadControllerModule::kDefaultCreateClassList;
    struct Case {
        std::string mList;
        const char* mClass;
        bool mAdmitted;
    };
    // A list holds entries of a class and a flag, separated by semicolons. Without a flag, or with
    // an empty one, "0" or "01", an entry admits exactly its own class; with "1" or "yes" it
    // admits derived classes too. So "object.item.videoItem,0" takes videoItem but not
    // videoItem.movie. A parent such as object.item is not admitted through its children, and an
    // empty list admits nothing.
    const Case cases[] = {
        {def, "object.item.audioItem", true},
        {def, "object.item.audioItem.musicTrack", true},
        {def, "object.item.imageItem.photo", true},
        {def, "object.item.videoItem", true},
        {def, "object.item", false},
        {def, "object.container", false},
        {def, "object.item.textItem", false},
        {def, "", false},
        {"object.item.videoItem,0", "object.item.videoItem", true},
        {"object.item.videoItem,0", "object.item.videoItem.movie", false},
        {"object.item.videoItem", "object.item.videoItem", true},
        {"object.item.videoItem", "object.item.videoItem.movie", false},
        {"object.item.videoItem,", "object.item.videoItem.movie", false},
        {"object.item.videoItem,01", "object.item.videoItem.movie", false},
        {"object.item.videoItem,yes", "object.item.videoItem.movie", true},
        {"object.item.imageItem;object.item.audioItem,1", "object.item.audioItem.musicTrack", true},
        {"", "object.item", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mAdmitted, UPnPUploadControllerModule::IsClassInCreateClassList(c.mList.c_str(), c.mClass))
            << c.mList << " / " << c.mClass;
}

TEST_F(UploadModuleTest, NamesConfigurationAndStackCommandsDeclined)
{
    EXPECT_EQ(UPnPUploadControllerModule::kDefaultSocketSendBufferSize, (int)mModule->GetSocketSendBufferSize());
    Start();
    struct Case {
        unsigned long mID;
        const char* mName;
    };
    // The range has four named commands. Other IDs, those within the range included, must give a
    // null name and not a neighbour's.
    const Case cases[] = {{0x4200, "DestroyObject"},
                          {0x4201, "CreateContainer"},
                          {0x4202, "UploadControllerItemState"},
                          {0x4203, "UploadCreate1Item"},
                          {0x4204, nullptr},
                          {0x43FF, nullptr}};
    for (const Case& c : cases) {
        UPnPCommand probe(&mHost.Stack(), nullptr, c.mID, 1);
        const char* name = mModule->GetCommandName(&probe);
        if (c.mName == nullptr)
            EXPECT_EQ(nullptr, name);
        else
            EXPECT_STREQ(c.mName, name);
    }

    // The stack's device search and its events are left to the other modules.
    for (unsigned long id : {0x30001000ul, 0x30001001ul, (unsigned long)kCmdPostURL_ID, 0x4000ul}) {
        UPnPCommand probe(&mHost.Stack(), nullptr, id, 1);
        EXPECT_FALSE(mModule->Perform(&mHost.Stack(), &probe)) << std::hex << id;
        // A declined command must also stay uncompleted. If the flag were set here, the module it
        // is meant for would find it already done.
        EXPECT_FALSE(probe.mfCompleted) << std::hex << id;
    }
}

class UploadModuleConfigTest : public UploadFixture {
protected:
    // Handed to the base constructor so that the setting is there when the fixture sets up the
    // module that reads it.
    UploadModuleConfigTest() : UploadFixture(ServerStackConfig("[Upload]\nSocketSendBufferSize=65536\n")) {}
};

TEST_F(UploadModuleConfigTest, SendBufferSizeComesFromSectionUpload)
{
    EXPECT_EQ(65536u, mModule->GetSocketSendBufferSize());
}

// A command of the range that is none of the four.
class CmdStray : public UPnPCommand {
public:
    // The command runs as soon as it is constructed and belongs to the stack from then on: the
    // test creates it with new, never deletes it and reads its unique ID before the first pump.
    CmdStray(UPnPDeviceBase* aDevice, unsigned long anID) : UPnPCommand(aDevice, anID, 0) { performCommand(); }
    CmdStray(UPnPStack* aStack, unsigned long anID) : UPnPCommand(aStack, nullptr, anID) { performCommand(); }
};

TEST_F(UploadModuleTest, CommandsWithoutMeaningOrDeviceGetMinus4)
{
    Start();
    size_t before = mDevice.Requests().size();
    unsigned long stray = (new CmdStray(mServer, 0x4250))->mUniqueID;
    // The ID is a valid one this time, but the command has no device to send to. It gets the same
    // error as the unknown ID on a real server.
    unsigned long noDevice = (new CmdStray(&mHost.Stack(), kCmdUploadControllerDestroyObject_ID))->mUniqueID;
    for (unsigned long id : {stray, noDevice}) {
        const ServerSeen* seen = Wait(id);
        ASSERT_NE(nullptr, seen);
        EXPECT_EQ(kOndexStatus_NoSuchService, seen->mError);
    }
    EXPECT_EQ(before, mDevice.Requests().size());
    // Completed with -4 and taken: no other module is offered it.
    UPnPCommand unknown(mServer, 0x4250, 0);
    EXPECT_TRUE(mModule->Perform(&mHost.Stack(), &unknown));
    EXPECT_EQ(1, unknown.mfCompleted);
    EXPECT_EQ(kOndexStatus_NoSuchService, unknown.mError);
}

TEST_F(UploadModuleTest, ContainerAndDestroyWireForms)
{
    // The title is escaped at two levels: "&amp;" belongs to the DIDL text, and XmlEscape below
    // turns it into "&amp;amp;" for the SOAP body. Both must be undone for the host to read "Box &
    // Co".
    std::string container = UploadDIDL("<container id=\"c9\" parentID=\"12\" restricted=\"0\"><dc:title>Box &amp; "
                                       "Co</dc:title><upnp:class>object.container</upnp:class></container>");
    mScript.mAnswers["/ctl/ContentDir#CreateObject"] =
        Response({{"ObjectID", "c9"}, {"Result", XmlEscape(container)}});
    mScript.mAnswers["/ctl/ContentDir#DestroyObject"] = Response({});
    Start();

    // With an empty parent the module fills in DLNA.ORG_AnyContainer and its default class list,
    // whose entries go out as createClass elements. The server then chooses the parent, so the
    // host has to take it from the answer.
    CmdUploadControllerCreateContainer* create = mModule->CreateChildContainer(mServer, "Box & Co", 0, "", "");
    unsigned long createID = create->mUniqueID;
    const ServerSeen* seen = Wait(createID);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    std::string body = ActionBody("CreateObject");
    EXPECT_NE(std::string::npos, body.find("<ContainerID>DLNA.ORG_AnyContainer</ContainerID>")) << body;
    // The elements, escaped once more inside the SOAP body.
    EXPECT_NE(std::string::npos, body.find("&lt;container id=&quot;&quot; parentID=&quot;DLNA.ORG_AnyContainer&quot;"))
        << body;
    EXPECT_NE(std::string::npos, body.find("&lt;dc:title&gt;Box &amp;amp; Co&lt;/dc:title&gt;")) << body;
    EXPECT_NE(std::string::npos,
              body.find("&lt;upnp:createClass includeDerived=&quot;1&quot;&gt;object.item.imageItem&lt;/upnp:"
                        "createClass&gt;"))
        << body;
    ASSERT_EQ(1u, mContainers.size());
    EXPECT_EQ("c9", mContainers[0].mObjectID);
    EXPECT_EQ("12", mContainers[0].mContainerID) << "the parent the server chose";
    EXPECT_EQ("Box & Co", mContainers[0].mTitle);

    // A given container keeps its empty list: no createClass goes out.
    Wait(mModule->CreateChildContainer(mServer, "Inner", 3, "12", "")->mUniqueID);
    body = ActionBody("CreateObject");
    EXPECT_NE(std::string::npos, body.find("<ContainerID>12</ContainerID>")) << body;
    EXPECT_EQ(std::string::npos, body.find("createClass")) << body;

    const ServerSeen* destroyed = Wait(mModule->DestroyObject(mServer, "c<9>")->mUniqueID);
    ASSERT_NE(nullptr, destroyed);
    EXPECT_EQ(kOndexStatus_OK, destroyed->mError);
    body = ActionBody("DestroyObject");
    // The ID is plain text in the SOAP body and is escaped once, unlike the elements of the
    // creation request, which are themselves XML and are escaped twice.
    EXPECT_NE(std::string::npos, body.find("<ObjectID>c&lt;9&gt;</ObjectID>")) << body;
}

TEST_F(UploadModuleTest, KindMismatchFaultsAndLateAnswers)
{
    std::string item = UploadDIDL("<item id=\"i1\" parentID=\"12\" restricted=\"0\"><dc:title>x</dc:title>"
                                  "<upnp:class>object.item</upnp:class></item>");
    // Three answers in the order of the errors below: an item where a container was asked for, a
    // fault, and a result that does not parse. The first is a failure although the server reported
    // success, and the fault's code 712 passes through unchanged.
    mScript.mAnswers["/ctl/ContentDir#CreateObject"] =
        "[" + Response({{"ObjectID", "i1"}, {"Result", XmlEscape(item)}}) + ", " + Fault(712) + ", " +
        Response({{"ObjectID", "i1"}, {"Result", "not xml"}}) + "]";
    mScript.mAnswers["/ctl/ContentDir#DestroyObject"] = "{\"delay_ms\": 300, \"response\": []}";
    Start();
    struct Case {
        int mError;
    };
    const int expected[] = {kOndexStatus_MissingArgument, 712, kOndexStatus_BadDIDL};
    for (int error : expected) {
        const ServerSeen* seen = Wait(mModule->CreateChildContainer(mServer, "t", 0, "0", "")->mUniqueID);
        ASSERT_NE(nullptr, seen);
        EXPECT_EQ(error, seen->mError);
        // The host is told about a failed creation too, but without an entry and with an empty
        // object ID. It must therefore check mfEntry before it uses the rest.
        ASSERT_FALSE(mContainers.empty());
        EXPECT_FALSE(mContainers.back().mfEntry);
        EXPECT_EQ("", mContainers.back().mObjectID);
    }

    // Completed (and deleted) before its answer: the answer completes nothing.
    CmdUploadControllerDestroyObject* destroy = mModule->DestroyObject(mServer, "x");
    // Copied before the next line, which completes and deletes the command. After it the pointer
    // must not be used again.
    unsigned long id = destroy->mUniqueID;
    mHost.Stack().GetOndexContext()->SetCommandCompletedNoDevice(destroy, kOndexStatus_DeviceRemoved, false);
    // Outlasts the 300 ms that the server holds its answer back, so the late answer does arrive
    // within the test. Otherwise the single completion below would prove nothing.
    Pump(700);
    EXPECT_EQ(1u, ActionCount("DestroyObject"));
    size_t completions = 0;
    for (const ServerSeen& s : mHost.mSeen)
        completions += s.mUniqueID == id ? 1 : 0;
    EXPECT_EQ(1u, completions);
    EXPECT_EQ(kOndexStatus_DeviceRemoved, mHost.ByUniqueID(id)->mError);
}

TEST_F(UploadModuleTest, ServerWithoutCreateObjectGivesMinus4AndSendsNothing)
{
    Start("[]", "mediaserver/ContentDirFull.xml");
    zoRef<Item> item = NewItem(Fixture("wav_5s.wav"));
    ASSERT_NE(nullptr, item.Get());
    EXPECT_FALSE(Wait(mModule->CreateChildContainer(mServer, "t", 0, "0", "")->mUniqueID) == nullptr);
    EXPECT_EQ(kOndexStatus_NoSuchService, mHost.Last(kCmdUploadControllerCreateContainer_ID)->mError);
    EXPECT_EQ(kOndexStatus_NoSuchService, Wait(mModule->DestroyObject(mServer, "1")->mUniqueID)->mError);
    // Start still answers true: the missing action comes to light only when the creation command
    // runs, and the item then goes to Failed. The host has to watch the state and cannot rely on
    // the answer of Start.
    ASSERT_TRUE(item->Start());
    EXPECT_EQ(Item::kState_Failed, WaitSettled(item));
    EXPECT_EQ(kOndexStatus_NoSuchService, item->GetLastError().GetErrorCode());
    EXPECT_EQ(0u, ActionCount("CreateObject"));
    EXPECT_TRUE(Posts().empty());
}

TEST_F(UploadModuleTest, CreateChildItemDefaultsAndClassRules)
{
    mScript.mAnswers["/ctl/ContentDir#CreateObject"] = CreateAnswer().Json();
    Start();
    std::string wav = Fixture("wav_5s.wav");
    // An empty container: any container, with the default list.
    zoRef<Item> item = NewItem(wav, "", "", 4);
    ASSERT_NE(nullptr, item.Get());
    EXPECT_EQ(Item::kState_Ready, item->GetState());
    EXPECT_STREQ("Ready", item->GetStateStr());
    zoCString containerID, title, objectClass, protocolInfo, list;
    unsigned long number = 0;
    long long size = 0;
    item->GetCreateRequest(containerID, title, number, objectClass, protocolInfo, list, size);
    EXPECT_STREQ("DLNA.ORG_AnyContainer", containerID.c_str());
    EXPECT_STREQ(UPnPUploadControllerModule::kDefaultCreateClassList, list.c_str());
    EXPECT_STREQ("wav_5s", title.c_str());
    EXPECT_EQ(4ul, number);
    // A recognised file has its size before anything is sent. The unrecognised one further down
    // reports a percentage of -1 until its creation.
    EXPECT_EQ((long long)ScratchDir::Read(wav).size(), size);
    EXPECT_EQ(size, item->GetSizeToUpload());
    EXPECT_EQ(0, item->GetUploadedSize());
    EXPECT_EQ(-1, item->GetResumeDelay());
    ASSERT_TRUE(item->Start());
    EXPECT_EQ(Item::kState_Uploaded, WaitSettled(item));
    std::string body = ActionBody("CreateObject");
    EXPECT_NE(std::string::npos, body.find("<ContainerID>DLNA.ORG_AnyContainer</ContainerID>")) << body;
    // The request's DIDL is escaped inside the SOAP body, so its quotes appear as &quot;. The
    // resource carries the protocolInfo and size read from the file, and the 4 given to NewItem
    // goes out as the track number.
    EXPECT_NE(std::string::npos,
              body.find("&lt;res protocolInfo=&quot;*:*:audio/wav:*&quot; size=&quot;" + std::to_string(size)))
        << body;
    EXPECT_NE(std::string::npos, body.find("originalTrackNumber&gt;4&lt;")) << body;

    // A given container keeps an empty list, which restricts nothing: an
    // unrecognised file (no class) uploads.
    std::string unknown = WriteFile("blob.bin", std::string(1000, 'q'));
    // The defaults belong to the empty container ID, not to the empty list: with container "12"
    // the list stays empty and no class check stops the item. IsClassInCreateClassList itself
    // would refuse on an empty list, so it must not decide this case.
    zoRef<Item> free = NewItem(unknown, "12", "");
    ASSERT_NE(nullptr, free.Get());
    free->GetCreateRequest(containerID, title, number, objectClass, protocolInfo, list, size);
    EXPECT_STREQ("12", containerID.c_str());
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(-1, free->GetPercentage()) << "no size before the creation";
    ASSERT_TRUE(free->Start());
    EXPECT_EQ(Item::kState_Uploaded, WaitSettled(free)) << free->GetLastError().GetErrorCode();
    EXPECT_EQ(1000, free->GetSizeToUpload());
    ASSERT_EQ(2u, Posts().size());
    EXPECT_EQ(std::string(1000, 'q'), UploadedBody(Posts()[1]));

    // The default list refuses a class it does not hold: -10, nothing sent.
    size_t sent = ActionCount("CreateObject");
    zoRef<Item> text = NewItem(Fixture("print_page.xhtml"));
    ASSERT_NE(nullptr, text.Get());
    // The class is refused after Start has answered true, and the item ends in Failed. The check
    // comes before the request, so the count taken above must not change.
    ASSERT_TRUE(text->Start());
    EXPECT_EQ(Item::kState_Failed, WaitSettled(text));
    EXPECT_EQ(kOndexStatus_ClassNotAdmitted, text->GetLastError().GetErrorCode());
    // So does a given list that lacks the class.
    zoRef<Item> video = NewItem(wav, "12", "object.item.videoItem,1");
    // The file is a musicTrack and the list admits only videoItem and its derived classes. A list
    // given by the caller is thus enforced like the default one.
    ASSERT_TRUE(video->Start());
    EXPECT_EQ(Item::kState_Failed, WaitSettled(video));
    EXPECT_EQ(kOndexStatus_ClassNotAdmitted, video->GetLastError().GetErrorCode());
    EXPECT_EQ(sent, ActionCount("CreateObject"));
    EXPECT_EQ(2u, Posts().size());
}

TEST_F(UploadModuleTest, StoppedStackAndGoneServer)
{
    mScript.mAnswers["/ctl/ContentDir#CreateObject"] = CreateAnswer().Json();
    Start();
    // The server leaves before the item starts: -7, nothing sent.
    zoRef<Item> item = NewItem(Fixture("wav_5s.wav"));
    ASSERT_NE(nullptr, item.Get());
    mHost.Stack().removeDevice(kServerUDN, "");
    mHost.Pump([&] { return mHost.Server(kServerUDN) == nullptr; });
    ASSERT_EQ(nullptr, mHost.Server(kServerUDN));
    // Here Start itself answers false and the item is in Failed right away with no pump needed,
    // since there is no server left to run a command on. With a server that merely lacks the
    // action, Start answers true and the failure follows.
    EXPECT_FALSE(item->Start());
    EXPECT_EQ(Item::kState_Failed, item->GetState());
    EXPECT_EQ(kOndexStatus_DeviceRemoved, item->GetLastError().GetErrorCode());
    EXPECT_FALSE(item->Start()) << "Failed is final";
    EXPECT_EQ(0u, ActionCount("CreateObject"));
}

} // namespace
