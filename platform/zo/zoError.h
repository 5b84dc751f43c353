/*
 * Carries an error code together with its text; the code alone decides whether there is an error.
 */
#ifndef ZO_ZOERROR_H
#define ZO_ZOERROR_H

#include "platform/zo/zoCString.h"

#include <cstdint>

// An error: a code (0 for none) and its text.
class zoError {
public:
    zoError() : mErrorCode(0) {}
    zoError(int32_t aCode, const zoCString& aText) : mErrorCode(aCode), mErrorStr(aText) {}

    int32_t GetErrorCode() const { return mErrorCode; }
    zoCString GetErrorStr() const { return mErrorStr; }
    bool IsError() const { return mErrorCode != 0; }
    // Replaces both parts together; a code of 0 ends the error state but still stores aText.
    void SetError(int32_t aCode, const zoCString& aText)
    {
        mErrorCode = aCode;
        mErrorStr = aText;
    }

private:
    int32_t mErrorCode;
    zoCString mErrorStr;
};

#endif
