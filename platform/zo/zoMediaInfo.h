#ifndef ZO_ZOMEDIAINFO_H
#define ZO_ZOMEDIAINFO_H

#include "platform/zo/zoCString.h"
#include "platform/zo/zoDateTime.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>
#include <string>
#include <vector>

// What a media parser found out about one file or stream: values under short
// keys ("mt" MIME type, "dl" DLNA profile, "cn" class below "object.", "wi"
// and "he" width and height, "du" duration in seconds, "br" bit rate, "cd"
// colour depth, "ac" audio channels, "fs" file size, ...), each a text or an
// unsigned 64-bit number, plus the title, creator, genre, album, the path of
// the file and a date and time.
//
// A number read as text gives its decimal form; a text read as a number gives
// its value when it is an unsigned decimal number, else the default.
class ONDEX_API zoMediaInfo {
public:
    zoMediaInfo();
    ~zoMediaInfo();
    zoMediaInfo(const zoMediaInfo&) = default;
    zoMediaInfo& operator=(const zoMediaInfo&) = default;

    bool Has(const char* aKey) const;
    // A number above 0xFFFFFFFF reads as 0xFFFFFFFF.
    uint32_t GetUInt32(const char* aKey, uint32_t aDefault) const;
    uint64_t GetUInt64(const char* aKey, uint64_t aDefault) const;
    zoCString GetCString(const char* aKey, const char* aDefault) const;

    // Stores the value under the key; an existing value is replaced only when
    // aReplace is true. A null key is ignored; a null text is stored as "".
    void Set(const char* aKey, const char* aText, bool aReplace = true);
    void Set(const char* aKey, uint64_t aValue, bool aReplace = true);
    void Set(const char* aKey, uint32_t aValue, bool aReplace = true) { Set(aKey, (uint64_t)aValue, aReplace); }
    void Remove(const char* aKey);
    // Number of keyed values.
    uint32_t GetCount() const { return (uint32_t)mValues.size(); }

    const zoCString& GetTitle() const { return mTitle; }
    const zoCString& GetCreator() const { return mCreator; }
    const zoCString& GetGenre() const { return mGenre; }
    const zoCString& GetAlbum() const { return mAlbum; }
    const zoCString& GetFilePath() const { return mFilePath; }
    const zoDateTime& GetDateTime() const { return mDateTime; }
    void SetTitle(const zoCString& aTitle) { mTitle = aTitle; }
    void SetCreator(const zoCString& aCreator) { mCreator = aCreator; }
    void SetGenre(const zoCString& aGenre) { mGenre = aGenre; }
    void SetAlbum(const zoCString& aAlbum) { mAlbum = aAlbum; }
    void SetFilePath(const zoCString& aPath) { mFilePath = aPath; }
    void SetDateTime(const zoDateTime& aDateTime) { mDateTime = aDateTime; }

    // ---- Filling in from the file ----
    // Adds keys that are missing, from the file path: kCompleteExtension "fe"
    // (the lower-case extension), kCompleteSize "fs" (the file's length). 0
    // changes nothing.
    enum {
        kCompleteExtension = 1,
        kCompleteSize = 2
    };
    void Complete(uint32_t aWhat);

private:
    struct Value {
        std::string mKey;
        bool mfNumber;
        uint64_t mNumber;
        std::string mText;
    };
    const Value* Find(const char* aKey) const;
    Value* Store(const char* aKey, bool aReplace);

    std::vector<Value> mValues;
    zoCString mTitle;
    zoCString mCreator;
    zoCString mGenre;
    zoCString mAlbum;
    zoCString mFilePath;
    zoDateTime mDateTime;
};

#endif
