#include "platform/ILib/ILibError.h"

#include <gtest/gtest.h>

TEST(ILibError_GetErrorStr, TextsOfCodes)
{
    EXPECT_STREQ(ILibError_GetErrorStr(0), "No error");
    EXPECT_STREQ(ILibError_GetErrorStr(404), "Not Found");
    EXPECT_STREQ(ILibError_GetErrorStr(413), "Request Entity Too Large");
    EXPECT_STREQ(ILibError_GetErrorStr(kILibError_TimedOut), "Timed out");
    EXPECT_STREQ(ILibError_GetErrorStr(kILibError_Cancelled), "Cancelled");
    EXPECT_STREQ(ILibError_GetErrorStr(12345), "Unknown error");
    EXPECT_STREQ(ILibError_GetErrorStr(-1), "Unknown error");
}
