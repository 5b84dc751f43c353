/*
 * Tests the functions that change a parsed protocolInfo and the values derived from it: transfer
 * modes, seek digits, flag bits, profile and play speeds. The setter tests parse a text, change
 * it, then compare the getters, the rewritten text or both. The mode getters depend on whether a
 * FLAGS parameter exists: without one the MIME family decides, and with one only its bits do.
 */
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Deleter {
    void operator()(zoDLNAProtocolInfo_t* aInfo) const { zoDLNAProtocolInfo_Delete(aInfo); }
};
typedef std::unique_ptr<zoDLNAProtocolInfo_t, Deleter> Info;

// Copies the written text and frees the original. Null becomes an empty string here, so the two
// cannot be told apart in a comparison.
std::string Text(const zoDLNAProtocolInfo_t* aInfo)
{
    char* text = zoDLNAProtocolInfo_GetStr(aInfo);
    std::string result = text != nullptr ? text : "";
    zoFree(text);
    return result;
}

TEST(zoDLNAProtocolInfoSettersTest, TransferModesWithAndWithoutFlags)
{
    struct Case {
        const char* text;
        int streaming;
        int interactive;
        int background;
    } cases[] = {
        {"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3", 1, 0, 1},
        {"http-get:*:video/mp4:*", 1, 0, 1},
        {"http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_SM", 0, 1, 1},
        {"http-get:*:text/plain:*", 0, 0, 1},
        {"http-get:*:audio/mpeg:DLNA.ORG_FLAGS=01100000000000000000000000000000", 1, 0, 0},
        {"http-get:*:image/png:DLNA.ORG_FLAGS=00D00000000000000000000000000000", 0, 1, 1},
        {"http-get:*:video/mpeg:DLNA.ORG_FLAGS=00000000000000000000000000000000", 0, 0, 0},
    };
    // Bit 24 is streaming, 23 interactive and 22 background. For instance 00D00000 has 00800000
    // and 00400000 set, which gives interactive and background but no streaming. FLAGS of zeros
    // still count as present, so they switch all three modes off instead of falling back to the
    // video type.
    for (const Case& c : cases) {
        Info info(zoDLNAProtocolInfo_New(c.text));
        ASSERT_TRUE(info != nullptr) << c.text;
        EXPECT_EQ(c.streaming, zoDLNAProtocolInfo_GetTransmitStreaming(info.get())) << c.text;
        EXPECT_EQ(c.interactive, zoDLNAProtocolInfo_GetTransmitInteractive(info.get())) << c.text;
        EXPECT_EQ(c.background, zoDLNAProtocolInfo_GetTransmitBackground(info.get())) << c.text;
    }
    EXPECT_EQ(0, zoDLNAProtocolInfo_GetTransmitBackground(nullptr));
    // The temporary Info lives until the comparison is done, so the borrowed MIME type stays valid
    // that long.
    EXPECT_STREQ("audio/mpeg", zoDLNAProtocolInfo_GetMimeType(Info(zoDLNAProtocolInfo_New(cases[0].text)).get()));
}

TEST(zoDLNAProtocolInfoSettersTest, SeeksAreTheOperationDigits)
{
    Info info(zoDLNAProtocolInfo_New("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3"));
    EXPECT_EQ(0, zoDLNAProtocolInfo_GetByteBasedSeek(info.get()));
    // DLNA.ORG_OP is added when a seek is first set. Its first digit is time-based seek, the
    // second byte-based, and changing one leaves the other: 01, then 11, then 10.
    zoDLNAProtocolInfo_SetByteBasedSeek(info.get(), 1);
    EXPECT_EQ("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01", Text(info.get()));
    zoDLNAProtocolInfo_SetTimeBasedSeek(info.get(), 1);
    EXPECT_EQ("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=11", Text(info.get()));
    EXPECT_EQ(1, zoDLNAProtocolInfo_GetTimeBasedSeek(info.get()));
    EXPECT_EQ(1, zoDLNAProtocolInfo_GetByteBasedSeek(info.get()));
    zoDLNAProtocolInfo_SetByteBasedSeek(info.get(), 0);
    EXPECT_EQ("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=10", Text(info.get()));
    EXPECT_EQ(0, zoDLNAProtocolInfo_GetByteBasedSeek(info.get()));
    zoDLNAProtocolInfo_SetByteBasedSeek(nullptr, 1); // ignored
}

TEST(zoDLNAProtocolInfoSettersTest, FlagBitsAndConsistency)
{
    struct Case {
        void (*set)(zoDLNAProtocolInfo_t*, int);
        uint32_t bit;
    } cases[] = {
        {zoDLNAProtocolInfo_SetSenderPaced, 1u << 31},
        {zoDLNAProtocolInfo_SetS0Increasing, 1u << 27},
        {zoDLNAProtocolInfo_SetSNIncreasing, 1u << 26},
        {zoDLNAProtocolInfo_SetHTTPStalling, 1u << 21},
    };
    for (const Case& c : cases) {
        // A fresh entry per setter, so the flags must equal exactly that one bit, and go back to
        // zero when it is cleared.
        Info info(zoDLNAProtocolInfo_New("http-get:*:video/mpeg:*"));
        c.set(info.get(), 1);
        EXPECT_EQ(c.bit, zoDLNAProtocolInfo_GetFlags(info.get()));
        c.set(info.get(), 0);
        EXPECT_EQ(0u, zoDLNAProtocolInfo_GetFlags(info.get()));
    }
    Info info(zoDLNAProtocolInfo_New("http-get:*:video/mpeg:*"));
    zoDLNAProtocolInfo_SetHTTPStalling(info.get(), 0); // nothing to clear: no FLAGS written
    EXPECT_EQ("http-get:*:video/mpeg:*", Text(info.get()));
    EXPECT_EQ(0, zoDLNAProtocolInfo_GetHTTPStalling(info.get()));
    zoDLNAProtocolInfo_SetHTTPStalling(info.get(), 1);
    EXPECT_EQ(1, zoDLNAProtocolInfo_GetHTTPStalling(info.get()));
    // Once FLAGS exist, only the bits that are set count as modes.
    EXPECT_EQ(0, zoDLNAProtocolInfo_GetTransmitStreaming(info.get()));
    // Adds the missing modes to the lone stalling bit: 00200000 plus streaming 01000000,
    // background 00400000 and 00100000 gives 01700000.
    zoDLNAProtocolInfo_MakeConsistent(info.get());
    EXPECT_EQ(0x01700000u, zoDLNAProtocolInfo_GetFlags(info.get())); // streaming, background, stalling, 1.5
    EXPECT_EQ("http-get:*:video/mpeg:DLNA.ORG_FLAGS=01700000000000000000000000000000", Text(info.get()));
    EXPECT_EQ(1, zoDLNAProtocolInfo_GetTransmitStreaming(info.get()));

    struct Mode {
        const char* text;
        uint32_t flags;
    } modes[] = {
        {"http-get:*:image/jpeg:*", 0x00D00000u},
        {"http-get:*:audio/mpeg:*", 0x01500000u},
        {"http-get:*:application/octet-stream:*", 0x00500000u},
        {"http-get:*:audio/mpeg:DLNA.ORG_FLAGS=00800000000000000000000000000000", 0x00900000u},
    };
    // Modes come from the MIME family when no mode bit is set. The last row already has
    // interactive, 00800000, so its audio type adds neither streaming nor background and just
    // 00100000 joins: 00900000.
    for (const Mode& m : modes) {
        Info mode(zoDLNAProtocolInfo_New(m.text));
        zoDLNAProtocolInfo_MakeConsistent(mode.get());
        EXPECT_EQ(m.flags, zoDLNAProtocolInfo_GetFlags(mode.get())) << m.text;
    }
}

TEST(zoDLNAProtocolInfoSettersTest, ProfileAndPlaySpeeds)
{
    Info info(zoDLNAProtocolInfo_New("http-get:*:image/jpeg:*"));
    zoDLNAProtocolInfo_SetProfile(info.get(), "JPEG_TN");
    EXPECT_EQ("http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN", Text(info.get()));
    zoDLNAProtocolInfo_SetProfile(info.get(), "JPEG_SM");
    EXPECT_STREQ("JPEG_SM", zoDLNAProtocolInfo_GetProfile(info.get()));
    // An empty profile removes the parameter, and a fourth field left without parameters is
    // written as an asterisk.
    zoDLNAProtocolInfo_SetProfile(info.get(), "");
    EXPECT_EQ("http-get:*:image/jpeg:*", Text(info.get()));
    EXPECT_TRUE(zoDLNAProtocolInfo_GetProfile(info.get()) == nullptr);

    struct Case {
        const char* text;
        int count;
    } cases[] = {
        {"http-get:*:video/mpeg:DLNA.ORG_PS=-2,-1/2,1/2,2", 4},
        {"http-get:*:video/mpeg:DLNA.ORG_PS=2", 1},
        {"http-get:*:video/mpeg:DLNA.ORG_PS=", 0},
        {"http-get:*:video/mpeg:*", 0},
    };
    // Speeds are the comma-separated parts of the value, so -2,-1/2,1/2,2 counts 4, while an empty
    // value counts 0, not 1. The commas are bare because this is a single entry, not a list.
    for (const Case& c : cases) {
        Info speeds(zoDLNAProtocolInfo_New(c.text));
        EXPECT_EQ(c.count, zoDLNAProtocolInfo_GetPlaySpeedCount(speeds.get())) << c.text;
    }
}

} // namespace
