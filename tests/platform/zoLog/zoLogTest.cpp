/*
 * Covers the logging, assertion and memory helpers of the platform layer. Log tests install a
 * LogCapture, emit records through zoLog and then inspect what arrived, so the capture has to
 * exist before the first record. Assertion tests run as death tests because the calls under test
 * end the process.
 */
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

TEST(zoLog, ProducesOnlyRecordsBelowTheGlobalLevel)
{
    // The limit is inclusive: at warning level errors and warnings pass, while info and debug
    // records are dropped.
    LogCapture capture(kzoLog_Warning); // global level 3
    EXPECT_EQ(3, zoLog_GetLevel());
    zoLog(kzoLog_Error, 5, "one %d\n", 1);
    zoLog(kzoLog_Warning, 5, "two\n");
    zoLog(kzoLog_Info, 5, "three\n");
    zoLog(kzoLog_Debug, 5, "four\n");
    auto records = capture.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "one 1\n");
    EXPECT_EQ(records[0].level, 1);
    EXPECT_EQ(records[0].module, 5);
    EXPECT_EQ(records[1].text, "two\n");
    EXPECT_TRUE(zoLog_WillLog(kzoLog_Warning, 5));
    EXPECT_FALSE(zoLog_WillLog(kzoLog_Info, 5));
}

TEST(zoLog, CaptureSeesEveryLevelByDefault)
{
    // The value 0 selects the default constructor, which has to capture as much as an explicit
    // debug level. Each capture is destroyed before the next iteration creates another.
    for (int level : {(int)kzoLog_Debug, 0}) {
        SCOPED_TRACE(level);
        std::unique_ptr<LogCapture> capture(level != 0 ? new LogCapture(level) : new LogCapture());
        zoLog(kzoLog_Error, 5, "one\n");
        zoLog(kzoLog_Debug, 5, "four\n");
        EXPECT_TRUE(capture->Has("one\n"));
        EXPECT_TRUE(capture->Has("four\n"));
    }
}

TEST(zoLog, NullTextsAndLongRecords)
{
    LogCapture capture;
    // Reading through volatile keeps the compiler from seeing a constant null argument for %s and
    // warning about it or rewriting the call.
    const char* volatile none = nullptr;
    zoLog(kzoLog_Error, 0, "name '%s'\n", none);
    // Long enough to overrun a modest fixed formatting buffer; the record must arrive whole,
    // newline included.
    std::string big(2000, 'x');
    zoLog(kzoLog_Error, 0, "%s\n", big.c_str());
    auto records = capture.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(records[0].text.find("name '"), std::string::npos);
    EXPECT_EQ(records[1].text, big + "\n");
}

TEST(zoLog, RecordsFromManyThreadsAreNotLost)
{
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i)
                zoLog(kzoLog_Error, 0, "thread record %d\n", i);
        });
    for (auto& t : threads)
        t.join();
    // 4 threads times 500 records. The joins come first, so no writer is still running when the
    // count is taken.
    EXPECT_EQ(capture.Count("thread record"), 2000u);
}

TEST(zoAssertDeathTest, StopsWithExpressionSourceAndLine)
{
    // The expected text is a regular expression matched against stderr, hence the escaped
    // parentheses.
    EXPECT_DEATH(_zoAssert("aValue >= 0", "zo/zo/uint64", 42), "Assertion failed: aValue >= 0 \\(zo/zo/uint64:42\\)");
    EXPECT_DEATH(zoFatalError("DEVICE_TRACKER: Unknown Device"), "DEVICE_TRACKER: Unknown Device");
}

namespace {
// Returns normally, so the process can only stop because zoAssert itself ends it afterwards.
void QuietHandler(const char* aExpression, const char*, int)
{
    fprintf(stderr, "custom handler saw <%s>\n", aExpression);
}
} // namespace

TEST(zoAssertDeathTest, ReplacedHandlerStillStops)
{
    // The statement runs in a child process, so the replaced handler does not carry over to other
    // tests.
    EXPECT_DEATH(
        {
            zoAssert_SetHandler(&QuietHandler);
            zoAssert(1 == 2);
        },
        "custom handler saw <1 == 2>");
}

TEST(zoMemory, BlocksAndCopies)
{
    auto* p = static_cast<unsigned char*>(zoMallocZeroed(64));
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(p[i], 0);
    // The block may move, so the old pointer is overwritten at once.
    p = static_cast<unsigned char*>(zoRealloc(p, 4096));
    zoFree(p);
    char* copy = zoStrdup("abc");
    EXPECT_STREQ(copy, "abc");
    zoFree(copy);
    EXPECT_EQ(zoStrdup(nullptr), nullptr);
}
