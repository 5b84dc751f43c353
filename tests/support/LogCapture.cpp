/*
 * Redirects the log to an in-memory list for the life of the object. Sink appends under mMutex,
 * and the query methods take the same lock, so records may come from other threads.
 */
#include "support/LogCapture.h"

#include "platform/zoLog/zoLog.h"

LogCapture::LogCapture(int aMostDetailed) : mPreviousLevel(zoLog_GetLevel())
{
    zoLog_SetSink(&LogCapture::Sink, this);
    // Set after the sink, so the added detail goes to this object: the default of 4 sets the level
    // to 5.
    zoLog_SetLevel(aMostDetailed + 1); // a record is produced when the global level is above its own
}

LogCapture::~LogCapture()
{
    zoLog_SetSink(nullptr, nullptr);
    zoLog_SetLevel(mPreviousLevel);
}

void LogCapture::Sink(void* aUser, int aLevel, int aModule, const char* aFile, int aLine, const char* aText)
{
    auto* self = static_cast<LogCapture*>(aUser);
    std::lock_guard<std::mutex> lock(self->mMutex);
    // A null file name becomes an empty string, since std::string cannot be built from null.
    self->mRecords.push_back(Record{aLevel, aModule, aFile != nullptr ? aFile : "", aLine, aText});
}

std::vector<LogCapture::Record> LogCapture::Records() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRecords;
}

bool LogCapture::Has(const std::string& aText) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& r : mRecords)
        if (r.text == aText)
            return true;
    return false;
}

// Counts records, not occurrences: a text holding the fragment twice adds 1.
size_t LogCapture::Count(const std::string& aFragment) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    size_t n = 0;
    for (const auto& r : mRecords)
        if (r.text.find(aFragment) != std::string::npos)
            ++n;
    return n;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRecords.clear();
}
