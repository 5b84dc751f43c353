/*
 * Checks the text ILibError_GetErrorStr gives for an integer code. One test compares chosen codes
 * with exact strings; the other runs through ranges of codes and mostly requires just something
 * other than the fallback "Unknown error".
 */
#include "platform/ILib/ILibError.h"

#include <gtest/gtest.h>

#include <string>

#include "UPnP/ControlPoint/Stack/OndexStatus.h"

TEST(ILibError_GetErrorStr, TextsOfCodes)
{
    // One mapping serves negative codes as well as HTTP and UPnP status numbers. The rows 12345,
    // -20 and -1014 pin the fallback for codes without a text.
    const struct {
        int mCode;
        const char* mText;
    } cases[] = {
        {0, "No error"},
        {kOndexStatus_NoAnswer, "No answer"},
        {kOndexStatus_NoSuchService, "No such service, action or command"},
        {kOndexStatus_DeviceRemoved, "Device removed, or stack stopping"},
        {kOndexStatus_GroupSlaveNotFound, "Group slave renderer not found"},
        {kILibError_TimedOut, "Timed out"},
        {kILibError_Cancelled, "Cancelled"},
        {200, "OK"},
        {413, "Request Entity Too Large"},
        {404, "Not Found (UPnP: Invalid Var)"},
        {501, "Not Implemented (UPnP: Action Failed)"},
        {606, "Action Not Authorized"},
        {765, "Temporary error, retry later"},
        {12345, "Unknown error"},
        {-20, "Unknown error"},
        {-1014, "Unknown error"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ILibError_GetErrorStr(c.mCode), c.mText) << c.mCode;
}

// Every code a completion can carry has a text of its own.
TEST(ILibError_GetErrorStr, EveryCompletionCodeHasAText)
{
    for (int code = -27; code <= -1; ++code) {
        if (code == -20 || code == -21)
            continue; // not used
        EXPECT_STRNE(ILibError_GetErrorStr(code), "Unknown error") << code;
    }
    // Counts downwards, so ConnectFailed must not be below Shutdown or the body would never run.
    for (int code = kILibError_ConnectFailed; code >= kILibError_Shutdown; --code)
        EXPECT_STRNE(ILibError_GetErrorStr(code), "Unknown error") << code;
    for (int code : {401, 402, 403, 404, 501, 600, 601, 602, 603, 604, 605, 606, 760, 765})
        EXPECT_STRNE(ILibError_GetErrorStr(code), "Unknown error") << code;
    for (int code = 701; code <= 721; ++code)
        EXPECT_STRNE(ILibError_GetErrorStr(code), "Unknown error") << code;
    // Only the start of this text is pinned: find returns 0 when the text begins with the phrase,
    // whatever follows.
    const std::string noSuchObject = ILibError_GetErrorStr(kOndexStatus_UPnPNoSuchObject);
    EXPECT_EQ(0u, noSuchObject.find("No such object")) << noSuchObject;
}
