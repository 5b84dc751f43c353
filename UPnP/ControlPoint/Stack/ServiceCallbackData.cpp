/*
 * Ties the late answer of a device request back to its command through two IDs. The constructor
 * copies the IDs and the context; GetCommand or SetCompleted later asks the context for the
 * command, and SetCompleted hands it on for completion. The magic number is checked on the way, so
 * it must stay set for the record's whole life.
 */
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"

enum { kLogModule = 5 };
static const uint32_t kCallbackDataMagic = 0xEEFFEEFF;

#define CALLBACKDATA_ASSERT()                                                                                 \
    zoAssertText(_mMagicNumber == kCallbackDataMagic, "_mMagicNumber == (0xEEFFEEFF)", __FILE__, __LINE__)

UPnPServiceCallbackData::UPnPServiceCallbackData(UPnPDevice* aDevice, UPnPCommand* aCommand)
    : _mMagicNumber(0),
      mUniqueID(aCommand->mUniqueID),
      mCommandID(aCommand->mCommandID),
      mfCompleted(0),
      mCommand(nullptr),
      mUPnPContext(OndexContext::GetContext(aDevice)),
      mDevice(aDevice)
{
    // Set last and cleared in the destructor, so the checks notice a record that was never built
    // or is already destroyed.
    _mMagicNumber = kCallbackDataMagic;
}

UPnPServiceCallbackData::~UPnPServiceCallbackData()
{
    CALLBACKDATA_ASSERT();
    _mMagicNumber = 0;
    zoAssertText(mfCompleted || (mCommand == nullptr), "mfCompleted || (mCommand == NULL)", __FILE__, __LINE__);
}

UPnPCommand* UPnPServiceCallbackData::GetCommand()
{
    CALLBACKDATA_ASSERT();
    zoAssertText(mUPnPContext != nullptr, "mUPnPContext != NULL", __FILE__, __LINE__);
    zoAssertText(mCommand == nullptr, "mCommand == NULL", __FILE__, __LINE__);
    zoAssertText(!mfCompleted, "!mfCompleted", __FILE__, __LINE__);
    mCommand = mUPnPContext->GetEntryByUniqueID(mUniqueID, mCommandID);
    return mCommand;
}

bool UPnPServiceCallbackData::SetCompleted(int aError)
{
    CALLBACKDATA_ASSERT();
    zoAssertText(!mfCompleted, "!mfCompleted", __FILE__, __LINE__);
    // GetCommand may have looked the command up already; its lock is then still held and a second
    // look-up is skipped.
    if (mCommand == nullptr) {
        zoAssertText(mUPnPContext != nullptr, "mUPnPContext != NULL", __FILE__, __LINE__);
        mCommand = mUPnPContext->GetEntryByUniqueID(mUniqueID, mCommandID);
    }
    if (mCommand != nullptr) {
        zoLog(kzoLog_Info, kLogModule, "Got response for '%s' (uniqueID = %lu) (error = %d)\n", mCommand->GetName(),
              (unsigned long)mUniqueID, aError);
        // Raised only for a command that was found; otherwise the result is false and the record
        // stays uncompleted.
        mfCompleted = 1;
        UPnPCommand* command = mCommand;
        // Valid only under the lock, which the completion gives back.
        mCommand = nullptr;
        OndexContext::SetCommandCompleted(mDevice, command, aError, true);
    }
    return mfCompleted != 0;
}
