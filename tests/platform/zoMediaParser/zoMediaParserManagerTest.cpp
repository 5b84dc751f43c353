/*
 * Feeds media fixtures, damaged copies of them and synthetic noise through zoMediaParserManager
 * and checks the keys of the resulting zoMediaInfo. A manager needs its standard parsers added
 * before it can recognise anything; Parse then takes a file or memory stream and returns a new
 * object, or null when no parser claims the data. Damaged input may lose keys but must not crash
 * or read past the budget. The last tests cover stream opening, completion of a caller's own media
 * information, and the MIME type table.
 */
#include "platform/zo/zoMediaInfo.h"
#include "platform/zo/zoPathName.h"
#include "platform/zoMediaParser/zoMediaParserManager.h"
#include "platform/zoMediaParser/zoMediaParserStream.h"

#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string Fixture(const char* aName)
{
    return std::string(ONDEX_TESTS_DIR) + "/fixtures/media/" + aName;
}

// The caller owns the result. Manager, path and stream are all gone by the time it is used, so the
// returned information must not refer back to them.
std::unique_ptr<zoMediaInfo> ParseFile(const std::string& aPath)
{
    zoMediaParserManager manager;
    manager.AddStandardParsers(0);
    zoPathName path;
    EXPECT_TRUE(path.MakeFilePath(aPath.c_str()));
    zoFileMediaParserStream stream(path);
    return std::unique_ptr<zoMediaInfo>(manager.Parse(&stream));
}

// Parses from memory, with aName standing in for a file name. aBytes outlives the stream, which
// makes a temporary argument such as substr acceptable.
std::unique_ptr<zoMediaInfo> ParseBytes(const std::string& aBytes, const char* aName)
{
    zoMediaParserManager manager;
    manager.AddStandardParsers(0);
    zoMemoryMediaParserStream stream(aBytes.data(), aBytes.size(), aName);
    return std::unique_ptr<zoMediaInfo>(manager.Parse(&stream));
}

TEST(zoMediaParserManagerTest, FixtureTable)
{
    // Fields after the file name hold the expected value of the key of the same name. The JPEG
    // rows sit on profile limits: 160x160 is still JPEG_TN, 161x100 is already JPEG_SM, and 1025x1
    // is JPEG_LRG because one side over the limit is enough.
    struct Case {
        const char* file;
        const char* mt;
        const char* dl;
        uint32_t wi;
        uint32_t he;
        uint32_t du;
        const char* cn;
    } cases[] = {
        {"jpeg_160x160.jpg", "image/jpeg", "DLNA.ORG_PN=JPEG_TN", 160, 160, 0, "item.imageItem.photo"},
        {"jpeg_161x100.jpg", "image/jpeg", "DLNA.ORG_PN=JPEG_SM", 161, 100, 0, "item.imageItem.photo"},
        {"jpeg_640x480.jpg", "image/jpeg", "DLNA.ORG_PN=JPEG_SM", 640, 480, 0, "item.imageItem.photo"},
        {"jpeg_640x480_progressive.jpg", "image/jpeg", "DLNA.ORG_PN=JPEG_SM", 640, 480, 0, "item.imageItem.photo"},
        {"jpeg_1024x768.jpg", "image/jpeg", "DLNA.ORG_PN=JPEG_MED", 1024, 768, 0, "item.imageItem.photo"},
        {"jpeg_1024x768_exif.jpg", "image/jpeg", "DLNA.ORG_PN=JPEG_MED", 1024, 768, 0, "item.imageItem.photo"},
        {"jpeg_1025x1.jpg", "image/jpeg", "DLNA.ORG_PN=JPEG_LRG", 1025, 1, 0, "item.imageItem.photo"},
        {"png_161x161.png", "image/png", "DLNA.ORG_PN=PNG_LRG", 161, 161, 0, "item.imageItem.photo"},
        {"wav_5s.wav", "audio/wav", "", 0, 0, 5, "item.audioItem.musicTrack"},
        {"mp3_5s.mp3", "audio/mpeg", "DLNA.ORG_PN=MP3", 0, 0, 5, "item.audioItem.musicTrack"},
        {"mp4_3s.mp4", "video/mp4", "", 0, 0, 3, "item.videoItem"},
        {"print_page.xhtml", "application/vnd.pwg-xhtml-print+xml", "", 0, 0, 0, "item.textItem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<zoMediaInfo> info = ParseFile(Fixture(c.file));
        ASSERT_TRUE(info != nullptr);
        // The "?" fallback tells a missing key from an empty one: a row that expects "" needs the
        // key to be present with an empty value.
        EXPECT_STREQ(c.mt, info->GetCString("mt", "?").c_str());
        EXPECT_STREQ(c.dl, info->GetCString("dl", "?").c_str());
        EXPECT_STREQ(c.cn, info->GetCString("cn", "?").c_str());
        EXPECT_EQ(c.wi, info->GetUInt32("wi", 0));
        EXPECT_EQ(c.he, info->GetUInt32("he", 0));
        EXPECT_EQ(c.du, info->GetUInt32("du", 0));
        EXPECT_EQ(Fixture(c.file), info->GetFilePath().c_str());
        std::string name = c.file;
        // The expected extension is whatever follows the last dot, without the dot: "wav_5s.wav"
        // gives "wav".
        EXPECT_EQ(name.substr(name.rfind('.') + 1), info->GetCString("fe", "").c_str());
        EXPECT_LT(0u, info->GetUInt64("fs", 0));
        // "*:*:mt:dl" is a well-formed protocolInfo.
        std::string protocolInfo = std::string("http-get:*:") + c.mt + ":" + (*c.dl ? c.dl : "*");
        EXPECT_EQ(3, (int)std::count(protocolInfo.begin(), protocolInfo.end(), ':'));
    }
    // A GIF is known to no parser.
    EXPECT_TRUE(ParseFile(Fixture("gif_32x32.gif")) == nullptr);
}

TEST(zoMediaParserManagerTest, AudioRatesAndChannels)
{
    std::unique_ptr<zoMediaInfo> wav = ParseFile(Fixture("wav_5s.wav"));
    ASSERT_TRUE(wav != nullptr);
    EXPECT_EQ(1u, wav->GetUInt32("ac", 0));
    EXPECT_EQ(8000u, wav->GetUInt32("br", 0)); // 8 kHz, 8 bits, mono: bytes per second
    std::unique_ptr<zoMediaInfo> mp3 = ParseFile(Fixture("mp3_5s.mp3"));
    ASSERT_TRUE(mp3 != nullptr);
    EXPECT_EQ(1u, mp3->GetUInt32("ac", 0));
    // The value is in bytes per second: 32000 bits / 8 = 4000, with slack for frame padding and
    // headers.
    EXPECT_NEAR(4000.0, (double)mp3->GetUInt32("br", 0), 300.0); // about 32 kbit/s
    std::unique_ptr<zoMediaInfo> mp4 = ParseFile(Fixture("mp4_3s.mp4"));
    ASSERT_TRUE(mp4 != nullptr);
    EXPECT_EQ(2u, mp4->GetUInt32("ac", 0));
    EXPECT_LT(0u, mp4->GetUInt32("br", 0));
}

TEST(zoMediaParserManagerTest, DamagedFilesGiveFewerKeysNeverACrash)
{
    for (const char* name :
         {"jpeg_1024x768_exif.jpg", "png_161x161.png", "wav_5s.wav", "mp3_5s.mp3", "mp4_3s.mp4", "jpeg_640x480.jpg"}) {
        std::string bytes = ScratchDir::Read(Fixture(name));
        ASSERT_FALSE(bytes.empty()) << name;
        // Every cut of the first bytes, and a few further in.
        for (size_t cut = 0; cut < bytes.size(); cut += cut < 64 ? 1 : 97) {
            std::unique_ptr<zoMediaInfo> info = ParseBytes(bytes.substr(0, cut), name);
            // A null result is acceptable for a cut file. When there is one, the size must be that
            // of the shortened data, not a size taken from a header. Cuts run 0 to 64 one by one,
            // then 161, 258 and so on.
            if (info != nullptr) {
                EXPECT_EQ(cut, info->GetUInt64("fs", 0));
            }
        }
    }
    // A JPEG whose APP0 length runs past the file: recognised, no dimensions.
    std::string jpeg = ScratchDir::Read(Fixture("jpeg_640x480.jpg"));
    // A JPEG starts with a two-byte start marker and a two-byte segment marker, so bytes 4 and 5
    // are the first segment's big-endian length, here 0xFFF0 or 65520.
    jpeg[4] = (char)0xFF;
    jpeg[5] = (char)0xF0;
    std::unique_ptr<zoMediaInfo> info = ParseBytes(jpeg, "bad.jpg");
    ASSERT_TRUE(info != nullptr);
    EXPECT_STREQ("image/jpeg", info->GetCString("mt", "").c_str());
    EXPECT_FALSE(info->Has("wi"));
    EXPECT_FALSE(info->Has("he"));
    // Without dimensions no size profile can be chosen, so the key is present but empty.
    EXPECT_STREQ("", info->GetCString("dl", "?").c_str());
    // A length below 2 ends the walk as well.
    jpeg[4] = 0;
    // The length counts its own two bytes, so 1 is impossible; a walk that trusted it would step
    // to a wrong position.
    jpeg[5] = 1;
    info = ParseBytes(jpeg, "bad.jpg");
    ASSERT_TRUE(info != nullptr);
    EXPECT_FALSE(info->Has("wi"));
    // A WAV whose data chunk claims 4 GiB counts what is there.
    std::string wav = ScratchDir::Read(Fixture("wav_5s.wav"));
    // A RIFF chunk is a four-letter name followed by a four-byte size, so the size field starts
    // four bytes after the match.
    size_t data = wav.find("data");
    ASSERT_NE(std::string::npos, data);
    wav.replace(data + 4, 4, std::string(4, (char)0xFF));
    info = ParseBytes(wav, "long.wav");
    ASSERT_TRUE(info != nullptr);
    // The claimed size is cut down to the bytes present, so the duration stays at the 5 seconds of
    // the intact file.
    EXPECT_EQ(5u, info->GetUInt32("du", 0));
    // An MP4 box larger than its parent stops the walk without a duration.
    std::string mp4 = ScratchDir::Read(Fixture("mp4_3s.mp4"));
    size_t moov = mp4.find("moov");
    ASSERT_NE(std::string::npos, moov);
    // An MP4 box stores its 32-bit big-endian size just before its type, hence moov - 4. The new
    // size of 0x7FFFFFFF reaches far past the end of the data.
    mp4.replace(moov - 4, 4, std::string("\x7F\xFF\xFF\xFF", 4));
    info = ParseBytes(mp4, "big.mp4");
    ASSERT_TRUE(info != nullptr);
    EXPECT_FALSE(info->Has("du"));
}

TEST(zoMediaParserManagerTest, ReadsAreBounded)
{
    // An ID3 tag that claims nearly the whole file, then noise: the frame search is bounded.
    std::string bytes = "ID3\x03";
    // The explicit length is needed because a zero byte would otherwise end the string literal.
    bytes += std::string("\x00\x00", 2);
    bytes += std::string("\x00\x00\x00\x0A", 4); // a 10-byte tag
    // 4 MiB of 0x01 holds no 0xFF byte, with which an MPEG audio frame sync begins, so an
    // unbounded search would read to the end.
    bytes += std::string(4 << 20, '\x01');
    zoMediaParserManager manager;
    manager.AddStandardParsers(0);
    zoMemoryMediaParserStream stream(bytes.data(), bytes.size(), "noise.mp3");
    EXPECT_TRUE(manager.Parse(&stream) == nullptr);
    // The stream counts the bytes it hands out, so the limit is checked on actual reads and not on
    // elapsed time.
    EXPECT_LE(stream.GetBytesRead(), (uint32_t)zoMediaParserStream::kDefaultReadBudget);
}

TEST(zoMediaParserManagerTest, ManagerOperationsAndStreams)
{
    zoMediaParserManager manager;
    // The return value is the number of parsers added, which equals the total because the manager
    // started empty.
    EXPECT_EQ(6, manager.AddStandardParsers(0));
    EXPECT_EQ(6u, manager.GetParserCount());
    EXPECT_TRUE(manager.Parse(nullptr) == nullptr);
    zoFileMediaParserStream missing("/nonexistent/x.mp3");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_TRUE(manager.Parse(&missing) == nullptr);
    // This path exists but is not a regular file, and reading it would never reach an end. The
    // stream refuses it, as it does the directory below.
    zoFileMediaParserStream device("/dev/zero");
    EXPECT_FALSE(device.IsOpen());
    ScratchDir dir;
    zoFileMediaParserStream directory(dir.Path().c_str());
    EXPECT_FALSE(directory.IsOpen());

    // The operation on a caller's media information changes nothing, nor does Complete(0).
    zoMediaInfo caller;
    caller.Set("mt", "audio/mpeg");
    caller.SetFilePath(zoCString(Fixture("mp3_5s.mp3").c_str()));
    // The type alone is not enough; the answer turns true once "cn" is set as well. The counts
    // show that asking adds no keys.
    EXPECT_FALSE(manager.IsComplete(&caller));
    caller.Complete(0);
    EXPECT_EQ(1u, caller.GetCount());
    caller.Set("cn", "item.audioItem.musicTrack");
    EXPECT_TRUE(manager.IsComplete(&caller));
    EXPECT_EQ(2u, caller.GetCount());
    // Only the requested parts are filled in, from the file path set earlier: the extension from
    // the name and the size from the file on disk.
    caller.Complete(zoMediaInfo::kCompleteExtension | zoMediaInfo::kCompleteSize);
    EXPECT_STREQ("mp3", caller.GetCString("fe", "").c_str());
    EXPECT_EQ(ScratchDir::Read(Fixture("mp3_5s.mp3")).size(), caller.GetUInt64("fs", 0));
}

TEST(zoMimeTypesDotIniParserTest, ExtensionsByMimeType)
{
    zoMediaParserManager manager;
    // The table belongs to the manager, so it is not deleted here, and it works without any
    // parsers being added.
    zoMimeTypesDotIniParser* table = manager.GetMimeTypesDotIniParser();
    ASSERT_TRUE(table != nullptr);
    // Lookup ignores case, surrounding blanks and any parameters after the semicolon, so "
    // video/mpeg ; x=1" is looked up as "video/mpeg". Unknown and empty types give an empty
    // extension.
    struct Case {
        const char* mime;
        const char* extension;
    } cases[] = {
        {"audio/mpeg", "mp3"},
        {"AUDIO/MPEG", "mp3"},
        {"image/jpeg", "jpg"},
        {"image/png", "png"},
        {"video/mp4", "mp4"},
        {"audio/L16;rate=44100;channels=2", "pcm"},
        {" video/mpeg ; x=1", "mpg"},
        {"audio/x-wav", "wav"},
        {"video/x-matroska", "mkv"},
        {"application/x-unknown", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.extension, table->MimeTypeToFileExtension(c.mime).c_str()) << c.mime;
    EXPECT_STREQ("", table->MimeTypeToFileExtension(nullptr).c_str());
    // The reverse lookup accepts a leading dot and upper case, and an unknown extension gives an
    // empty string.
    EXPECT_STREQ("image/jpeg", table->FileExtensionToMimeType(".JPG").c_str());
    EXPECT_STREQ("", table->FileExtensionToMimeType("zzz").c_str());
}

} // namespace
