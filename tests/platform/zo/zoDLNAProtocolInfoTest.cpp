/*
 * Parses single protocolInfo texts, the four colon-separated fields of protocol, network, MIME
 * type and parameters, and checks what is read, derived and written back. Entries are made from a
 * full text, a URI or the last two fields, then held in an Info that deletes them. The strings
 * written by GetStr and GetDLNAInfoStr belong to the caller and pass through Take, while the
 * pointers from the field getters are not freed. Several tests rely on writing being stable:
 * parameters come out in a fixed order, so a text already in that order returns unchanged.
 */
#include "platform/zo/zoDLNAProtocolInfo.h"

#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct InfoDeleter {
    void operator()(zoDLNAProtocolInfo_t* anInfo) const { zoDLNAProtocolInfo_Delete(anInfo); }
};
using Info = std::unique_ptr<zoDLNAProtocolInfo_t, InfoDeleter>;

Info Parse(const char* aText)
{
    return Info(zoDLNAProtocolInfo_New(aText));
}

// Frees the text after copying it, so it may be used only on strings the caller owns. The marker
// for null keeps a refused call apart from an empty result, which GetDLNAInfoStr can return.
std::string Take(char* aText)
{
    std::string s = aText != nullptr ? aText : "<null>";
    zoFree(aText);
    return s;
}

// The counterpart of Take for borrowed strings: it frees nothing. Null is replaced because
// building a std::string from a null pointer is undefined.
std::string Str(const char* aText)
{
    return aText != nullptr ? aText : "<null>";
}

std::vector<std::string> FixtureList(const char* aName)
{
    std::ifstream f(std::string(ONDEX_TESTS_DIR) + "/fixtures/protocolinfo/" + aName);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::vector<std::string> entries;
    std::stringstream s(text);
    std::string entry;
    // Splits at any comma, with no regard for a backslash, so the fixtures used here must not
    // contain escaped commas.
    while (std::getline(s, entry, ','))
        entries.push_back(entry);
    return entries;
}

} // namespace

// Every entry of minidlna's source list and gmediarender's sink list, and the
// protocolInfo of minidlna's res elements, come back as they were written.
TEST(zoDLNAProtocolInfo, RealTextsComeBackUnchanged)
{
    std::vector<std::string> texts = FixtureList("minidlna-source.txt");
    // The lower bounds catch a fixture that could not be read, which would otherwise leave the
    // loop below with little to check.
    ASSERT_GT(texts.size(), 50u);
    std::vector<std::string> sink = FixtureList("gmediarender-sink.txt");
    ASSERT_GT(sink.size(), 50u);
    texts.insert(texts.end(), sink.begin(), sink.end());
    texts.push_back("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_CI=0;"
                    "DLNA.ORG_FLAGS=01700000000000000000000000000000");
    // Lower-case flag digits have to survive as well, so an untouched value must not be rewritten
    // in upper case.
    texts.push_back("http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN;DLNA.ORG_CI=1;"
                    "DLNA.ORG_FLAGS=00f00000000000000000000000000000");
    texts.push_back("http-get:*:audio/x-wav:*");
    texts.push_back("rtsp-rtp-udp:*:video/mp4:DLNA.ORG_PN=AVC_MP4_BL_CIF15_AAC_520;DLNA.ORG_PS=-2,2");
    for (const std::string& text : texts) {
        Info info = Parse(text.c_str());
        ASSERT_NE(info, nullptr) << text;
        EXPECT_EQ(Take(zoDLNAProtocolInfo_GetStr(info.get())), text);
    }
}

TEST(zoDLNAProtocolInfo, FieldsAndParameters)
{
    Info info = Parse("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_CI=1;"
                      "DLNA.ORG_FLAGS=01700000000000000000000000000000");
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(zoDLNAProtocolInfo_GetProtocol(info.get()), "http-get");
    EXPECT_STREQ(zoDLNAProtocolInfo_GetNetwork(info.get()), "*");
    EXPECT_STREQ(zoDLNAProtocolInfo_GetMimeType(info.get()), "audio/mpeg");
    EXPECT_EQ(Str(zoDLNAProtocolInfo_GetProfile(info.get())), "MP3");
    EXPECT_EQ(zoDLNAProtocolInfo_GetConversionIndicator(info.get()), 1);
    EXPECT_EQ(zoDLNAProtocolInfo_GetByteBasedSeek(info.get()), 1);
    EXPECT_EQ(zoDLNAProtocolInfo_GetTimeBasedSeek(info.get()), 0);
    // 01700000 is 01000000 streaming, 00400000 background, 00200000 and 00100000; the interactive
    // bit 00800000 is clear, hence the 1, 0, 1 below.
    EXPECT_EQ(zoDLNAProtocolInfo_GetFlags(info.get()), 0x01700000u);
    EXPECT_EQ(zoDLNAProtocolInfo_GetTransmitStreaming(info.get()), 1);
    EXPECT_EQ(zoDLNAProtocolInfo_GetTransmitInteractive(info.get()), 0);
    EXPECT_EQ(zoDLNAProtocolInfo_GetTransmitBackground(info.get()), 1);
    EXPECT_EQ(zoDLNAProtocolInfo_IsThumbnail(info.get()), 0);

    Info plain = Parse("http-get:*:video/avi:*");
    EXPECT_EQ(zoDLNAProtocolInfo_GetProfile(plain.get()), nullptr);
    EXPECT_EQ(zoDLNAProtocolInfo_GetConversionIndicator(plain.get()), 0);
    EXPECT_EQ(zoDLNAProtocolInfo_GetFlags(plain.get()), 0u);

    // The _TN profile makes a thumbnail; an image type or the JPEG_SM profile does not.
    EXPECT_EQ(zoDLNAProtocolInfo_IsThumbnail(Parse("http-get:*:image/png:DLNA.ORG_PN=PNG_TN").get()), 1);
    EXPECT_EQ(zoDLNAProtocolInfo_IsThumbnail(Parse("http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_SM").get()), 0);
    // An empty profile counts as none.
    EXPECT_EQ(zoDLNAProtocolInfo_GetProfile(Parse("http-get:*:audio/mpeg:DLNA.ORG_PN=").get()), nullptr);
    // Eight flag digits and fewer are the leading digits.
    EXPECT_EQ(zoDLNAProtocolInfo_GetFlags(Parse("http-get:*:a/b:DLNA.ORG_FLAGS=01700000").get()), 0x01700000u);
    // The digit 8 is filled up with zeros on the right, giving 80000000 and not 00000008.
    EXPECT_EQ(zoDLNAProtocolInfo_GetFlags(Parse("http-get:*:a/b:DLNA.ORG_FLAGS=8").get()), 0x80000000u);
}

TEST(zoDLNAProtocolInfo, TextsWithoutFourFieldsGiveNone)
{
    // The longest of these, http-get:*:audio/mpeg, has three fields; the fourth is required even
    // when it is only an asterisk.
    for (const char* text : {"", "*", "http-get", "http-get:*", "http-get:*:audio/mpeg", "   "})
        EXPECT_EQ(Parse(text), nullptr) << text;
    EXPECT_EQ(zoDLNAProtocolInfo_New(nullptr), nullptr);
    EXPECT_EQ(zoDLNAProtocolInfo_GetStr(nullptr), nullptr);
    zoDLNAProtocolInfo_Delete(nullptr);

    // Blanks around a list entry are not part of it; a length stops the text.
    Info info = Parse("  http-get:*:audio/mpeg:*\r\n");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Take(zoDLNAProtocolInfo_GetStr(info.get())), "http-get:*:audio/mpeg:*");
    // 23 is the length of http-get:*:audio/mpeg:*, so parsing stops right before the comma and the
    // second entry is not seen.
    Info cut(zoDLNAProtocolInfo_New("http-get:*:audio/mpeg:*,http-get:*:video/mp4:*", 23));
    EXPECT_EQ(Take(zoDLNAProtocolInfo_GetStr(cut.get())), "http-get:*:audio/mpeg:*");
}

// DLNA parameters are written in their order, the others after them as read.
TEST(zoDLNAProtocolInfo, ParametersAreWrittenInDLNAOrder)
{
    // The input starts with a foreign parameter and has DLNA.ORG_PN near the end. x-flag has no
    // value and must come back without an equals sign.
    Info info = Parse("http-get:*:video/mp4:zolt.com_SUB=1;DLNA.ORG_FLAGS=01700000000000000000000000000000;"
                      "DLNA.ORG_OP=11;DLNA.ORG_PN=AVC_MP4_BL_CIF15_AAC_520;x-flag;DLNA.ORG_MAXSP=2");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Take(zoDLNAProtocolInfo_GetStr(info.get())),
              "http-get:*:video/mp4:DLNA.ORG_PN=AVC_MP4_BL_CIF15_AAC_520;DLNA.ORG_OP=11;"
              "DLNA.ORG_FLAGS=01700000000000000000000000000000;DLNA.ORG_MAXSP=2;zolt.com_SUB=1;x-flag");
    // With 1 only the DLNA.ORG_ parameters are returned; with 0 the foreign ones follow.
    EXPECT_EQ(Take(zoDLNAProtocolInfo_GetDLNAInfoStr(info.get(), 1)),
              "DLNA.ORG_PN=AVC_MP4_BL_CIF15_AAC_520;DLNA.ORG_OP=11;"
              "DLNA.ORG_FLAGS=01700000000000000000000000000000;DLNA.ORG_MAXSP=2");
    EXPECT_EQ(Take(zoDLNAProtocolInfo_GetDLNAInfoStr(info.get(), 0)),
              "DLNA.ORG_PN=AVC_MP4_BL_CIF15_AAC_520;DLNA.ORG_OP=11;"
              "DLNA.ORG_FLAGS=01700000000000000000000000000000;DLNA.ORG_MAXSP=2;zolt.com_SUB=1;x-flag");
    EXPECT_EQ(zoDLNAProtocolInfo_GetTimeBasedSeek(info.get()), 1);

    Info star = Parse("http-get:*:audio/mpeg:*");
    // An asterisk stands for no parameters, so the DLNA-only form is empty while the full form
    // keeps the asterisk.
    EXPECT_EQ(Take(zoDLNAProtocolInfo_GetDLNAInfoStr(star.get(), 1)), "");
    EXPECT_EQ(Take(zoDLNAProtocolInfo_GetDLNAInfoStr(star.get(), 0)), "*");
}

// Blanks around a parameter are dropped, so that a written text reads back
// the same once the parameters are put in their order (found by fuzzing).
TEST(zoDLNAProtocolInfo, BlanksAroundParametersAreDropped)
{
    // Only the ends of a parameter are trimmed: the blank and line ends around DLNA.ORG_CI=0 go,
    // while the blanks inside x-a = 1 stay.
    Info info = Parse("http-get:*:audio/mpeg: DLNA.ORG_CI=0\n\n;x-a = 1\t;DLNA.ORG_FLAGS=01700000000000000000000000000000");
    ASSERT_NE(info, nullptr);
    std::string text = Take(zoDLNAProtocolInfo_GetStr(info.get()));
    EXPECT_EQ(text, "http-get:*:audio/mpeg:DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000;x-a = 1");
    Info again = Parse(text.c_str());
    EXPECT_EQ(Take(zoDLNAProtocolInfo_GetStr(again.get())), text);
}

TEST(zoDLNAProtocolInfo, NewFromURIGuessesTheMimeTypeFromTheExtension)
{
    struct Case {
        const char* mURI;
        const char* mExpected;
    };
    // The extension is taken from the last path segment, after the query and fragment are cut:
    // movie.mkv?session=1.mp3 is Matroska, and the dot in dir.d/stream starts no extension. Case
    // does not matter. An unknown, empty or absent extension still makes an entry, with an
    // asterisk as its MIME type.
    const Case cases[] = {
        {"http://192.168.1.10:8200/MediaItems/7.mp3", "http-get:*:audio/mpeg:*"},
        {"http://host/a/b/Song.FLAC", "http-get:*:audio/flac:*"},
        {"http://host/v/movie.mkv?session=1.mp3", "http-get:*:video/x-matroska:*"},
        {"http://host/v/clip.mp4#t=10", "http-get:*:video/mp4:*"},
        {"http://host/pics/photo.jpeg", "http-get:*:image/jpeg:*"},
        {"http://host/pics/icon.png", "http-get:*:image/png:*"},
        {"http://host/stream", "http-get:*:*:*"},
        {"http://host/dir.d/stream", "http-get:*:*:*"},
        {"http://host/file.unknown", "http-get:*:*:*"},
        {"http://host/file.", "http-get:*:*:*"},
        {"", "http-get:*:*:*"},
    };
    for (const Case& c : cases) {
        Info info(zoDLNAProtocolInfo_NewFromURI(c.mURI));
        ASSERT_NE(info, nullptr) << c.mURI;
        EXPECT_EQ(Take(zoDLNAProtocolInfo_GetStr(info.get())), c.mExpected) << c.mURI;
    }
    // Null makes no entry, unlike the empty URI above, which gives one with wildcards.
    EXPECT_EQ(zoDLNAProtocolInfo_NewFromURI(nullptr), nullptr);
}

TEST(zoDLNAProtocolInfo, NewFromProfileInfoPrefixesHttpGet)
{
    // The argument is just the last two fields; http-get:*: goes in front and the usual parsing
    // rules follow, so a MIME type without the fourth field is refused.
    Info info(zoDLNAProtocolInfo_NewFromProfileInfo("image/jpeg:DLNA.ORG_PN=JPEG_TN"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Take(zoDLNAProtocolInfo_GetStr(info.get())), "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN");
    Info star(zoDLNAProtocolInfo_NewFromProfileInfo("video/x-flv:*"));
    EXPECT_EQ(Take(zoDLNAProtocolInfo_GetStr(star.get())), "http-get:*:video/x-flv:*");
    EXPECT_EQ(zoDLNAProtocolInfo_NewFromProfileInfo("video/x-flv"), nullptr);
}

TEST(zoDLNAProtocolInfo, TransferAndQOSModes)
{
    struct Case {
        const char* mText;
        int mForced; // -1: none
        const char* mMode;
        int mQOS;
    };
    // The first six rows have neither flags nor a forced mode, so the MIME family decides.
    // Streaming pairs with QOS 2, Interactive with 1 and Background with 0. In the row with FLAGS
    // 00100000 no mode bit is set, so forced mode 0 falls through to Interactive.
    const Case cases[] = {
        {"http-get:*:audio/mpeg:*", -1, "Streaming", 2},
        {"http-get:*:video/mp4:*", -1, "Streaming", 2},
        {"http-get:*:image/jpeg:*", -1, "Interactive", 1},
        {"http-get:*:text/xml:*", -1, "Background", 0},
        {"http-get:*:*:*", -1, "Background", 0},
        {"http-get:*:AUDIO/L16:*", -1, "Streaming", 2},
        // The flag bits win over the MIME family.
        {"http-get:*:audio/mpeg:DLNA.ORG_FLAGS=00400000000000000000000000000000", -1, "Background", 0},
        {"http-get:*:image/jpeg:DLNA.ORG_FLAGS=00f00000000000000000000000000000", -1, "Interactive", 1},
        {"http-get:*:text/xml:DLNA.ORG_FLAGS=01000000000000000000000000000000", -1, "Streaming", 2},
        // Forced mode 0: background when allowed (always without flags), else
        // streaming when allowed, else interactive.
        {"http-get:*:image/jpeg:*", 0, "Background", 0},
        {"http-get:*:video/mp4:*", 0, "Background", 0},
        {"http-get:*:image/jpeg:DLNA.ORG_FLAGS=00f00000000000000000000000000000", 0, "Background", 0},
        {"http-get:*:video/mp4:DLNA.ORG_FLAGS=01100000000000000000000000000000", 0, "Streaming", 2},
        {"http-get:*:image/jpeg:DLNA.ORG_FLAGS=00900000000000000000000000000000", 0, "Interactive", 1},
        {"http-get:*:text/xml:DLNA.ORG_FLAGS=00100000000000000000000000000000", 0, "Interactive", 1},
        // Forced mode 1 wins over both.
        {"http-get:*:audio/mpeg:DLNA.ORG_FLAGS=01700000000000000000000000000000", 1, "Interactive", 1},
        {"http-get:*:audio/mpeg:*", 7, "Streaming", 2},
    };
    for (const Case& c : cases) {
        Info info = Parse(c.mText);
        ASSERT_NE(info, nullptr) << c.mText;
        // Rows with -1 skip the setter to test the state before any mode is forced. In the last
        // row 7 is no mode, and the MIME family decides as if nothing had been set.
        if (c.mForced >= 0)
            zoDLNAProtocolInfo_SetTransmitMode(info.get(), c.mForced);
        EXPECT_STREQ(zoDLNAProtocolInfo_GetTransferMode(info.get()), c.mMode) << c.mText;
        EXPECT_EQ(zoDLNAProtocolInfo_GetQOSMode(info.get()), c.mQOS) << c.mText;
        // The forced mode is for requests only: the text is unchanged.
        EXPECT_EQ(Take(zoDLNAProtocolInfo_GetStr(info.get())), c.mText);
    }
    // 0 then 1: the second wins.
    Info info = Parse("http-get:*:audio/mpeg:*");
    zoDLNAProtocolInfo_SetTransmitMode(info.get(), 0);
    zoDLNAProtocolInfo_SetTransmitMode(info.get(), 1);
    EXPECT_STREQ(zoDLNAProtocolInfo_GetTransferMode(info.get()), "Interactive");
    // Null gives an empty string, not a null pointer.
    EXPECT_STREQ(zoDLNAProtocolInfo_GetTransferMode(nullptr), "");
}

TEST(zoDLNAProtocolInfo, StallingAndAdjustWriteTheFlags)
{
    Info info(zoDLNAProtocolInfo_NewFromProfileInfo("image/jpeg:DLNA.ORG_PN=JPEG_TN"));
    // Stalling sets 00200000 and Adjust then adds 00100000, which makes 00300000. The order
    // matters: Adjust leaves an entry without flags alone, so called first it would add nothing.
    zoDLNAProtocolInfo_SetWebServerSupportHTTPConnectionStalling(info.get(), 1);
    zoDLNAProtocolInfo_Adjust(info.get(), 0);
    EXPECT_EQ(Take(zoDLNAProtocolInfo_GetStr(info.get())),
              "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN;DLNA.ORG_FLAGS=00300000000000000000000000000000");
    EXPECT_EQ(zoDLNAProtocolInfo_GetFlags(info.get()), 0x00300000u);

    // A field without parameters gets the flags as its only parameter.
    Info star(zoDLNAProtocolInfo_NewFromProfileInfo("audio/mpeg:*"));
    zoDLNAProtocolInfo_SetWebServerSupportHTTPConnectionStalling(star.get(), 1);
    // Adjust fills in no transfer mode: although this is audio, the streaming bit 01000000 stays
    // clear.
    zoDLNAProtocolInfo_Adjust(star.get(), 0);
    EXPECT_EQ(Take(zoDLNAProtocolInfo_GetStr(star.get())),
              "http-get:*:audio/mpeg:DLNA.ORG_FLAGS=00300000000000000000000000000000");

    // Existing flags keep their bits and are rewritten in the 32-digit form.
    Info short8 = Parse("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_FLAGS=01400000;DLNA.ORG_OP=01");
    // 01400000 with 00100000 added is 01500000, and the eight digits are padded with zeros to 32.
    zoDLNAProtocolInfo_Adjust(short8.get(), 0);
    EXPECT_EQ(Take(zoDLNAProtocolInfo_GetStr(short8.get())),
              "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01500000000000000000000000000000");

    // Without any flag, Adjust changes nothing.
    const char* bare = "http-get:*:audio/mpeg:DLNA.ORG_OP=01;DLNA.ORG_PN=MP3";
    Info none = Parse(bare);
    zoDLNAProtocolInfo_Adjust(none.get(), 0);
    // The changed order of the two parameters comes from GetStr, which puts DLNA.ORG_PN first, and
    // not from Adjust.
    EXPECT_EQ(Take(zoDLNAProtocolInfo_GetStr(none.get())), "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01");
    EXPECT_EQ(zoDLNAProtocolInfo_GetFlags(none.get()), 0u);

    // Clearing the stalling flag.
    zoDLNAProtocolInfo_SetWebServerSupportHTTPConnectionStalling(info.get(), 0);
    EXPECT_EQ(zoDLNAProtocolInfo_GetFlags(info.get()), 0x00100000u);
}

TEST(zoDLNAProtocolInfo, UserDataTravelsWithDuplicates)
{
    Info info = Parse("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3");
    EXPECT_EQ(zoDLNAProtocolInfo_GetUserData(info.get()), nullptr);
    int marker = 0;
    zoDLNAProtocolInfo_SetUserData(info.get(), &marker);
    EXPECT_EQ(zoDLNAProtocolInfo_GetUserData(info.get()), &marker);
    // Duplicate copies the user data pointer itself, so both entries share one marker.
    Info copy(zoDLNAProtocolInfo_Duplicate(info.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(zoDLNAProtocolInfo_GetUserData(copy.get()), &marker);
    // The original is deleted before the copy is read, which shows that the copy has text of its
    // own.
    info.reset();
    EXPECT_EQ(Take(zoDLNAProtocolInfo_GetStr(copy.get())), "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3");
    EXPECT_EQ(zoDLNAProtocolInfo_Duplicate(nullptr), nullptr);
}
