#ifndef ZOSTREAMING_ZOSEEKERMANAGER_H
#define ZOSTREAMING_ZOSEEKERMANAGER_H

#include "platform/zoLog/zoExport.h"
#include "zo/zo/uint64.h"

#include <cstdint>
#include <mutex>
#include <vector>

class zoMediaInfo;
class zoStream;

// Turns a play time into a byte position for one kind of media.
class zoSeeker {
public:
    virtual ~zoSeeker();
    // True when this seeker handles media described by aMediaInfo.
    virtual bool Accepts(zoMediaInfo* aMediaInfo) = 0;
    // The byte of aStream at aMilliseconds; false when it cannot be found.
    virtual bool GetBytePosition(zoStream* aStream, uint32_t aMilliseconds, zouint64* aPosition) = 0;
    // The size of aStream's file.
    virtual zouint64 GetFileSize(zoStream* aStream) = 0;
};

// The registered seekers (none unless some are registered; not owned).
class zoSeekerManager {
public:
    zoSeekerManager();
    ~zoSeekerManager();
    zoSeekerManager(const zoSeekerManager&) = delete;
    zoSeekerManager& operator=(const zoSeekerManager&) = delete;

    void RegisterSeeker(zoSeeker* aSeeker);
    void UnregisterSeeker(zoSeeker* aSeeker);
    // The first registered seeker that accepts aMediaInfo, or null.
    zoSeeker* GetSeeker(zoMediaInfo* aMediaInfo);

private:
    std::mutex mMutex;
    std::vector<zoSeeker*> mSeekers;
};

#endif
