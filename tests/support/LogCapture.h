#ifndef TESTS_SUPPORT_LOGCAPTURE_H
#define TESTS_SUPPORT_LOGCAPTURE_H

#include <mutex>
#include <string>
#include <vector>

// Captures log records while alive: every record of level aMostDetailed and
// of the more severe levels (by default all four, debug records included) is
// produced and kept. Restores the previous sink and global level.
class LogCapture {
public:
    struct Record {
        int level;
        int module;
        std::string file;
        int line;
        std::string text;
    };

    explicit LogCapture(int aMostDetailed = 4);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Record> Records() const;
    // True when some record's text equals aText exactly.
    bool Has(const std::string& aText) const;
    // Number of records whose text contains aFragment.
    size_t Count(const std::string& aFragment) const;
    void Clear();

private:
    static void Sink(void* aUser, int aLevel, int aModule, const char* aFile, int aLine, const char* aText);

    mutable std::mutex mMutex;
    std::vector<Record> mRecords;
    int mPreviousLevel;
};

#endif
