#include "UPnP/ControlPoint/InternetPush/CmdInternetPushInfo.h"

#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/zoLog/zoAssert.h"

CmdInternetPushInfo::CmdInternetPushInfo(UPnPStack* aStack)
    : UPnPCommand(aStack, nullptr, kCmdInternetPushInfo_ID),
      mStep(0),
      mData(nullptr),
      mRetrievalCount(0),
      mfRetrievalRefused(false),
      mEntryInfo(nullptr),
      mResourceInfo(nullptr)
{
    performCommand();
}

CmdInternetPushInfo::CmdInternetPushInfo(CmdInternetPushInfo* anOther)
    : UPnPCommand(anOther->getStack(), nullptr, kCmdInternetPushInfo_ID),
      mURI(anOther->mURI),
      mStep(0),
      mData(nullptr),
      mRetrievalCount(0),
      mfRetrievalRefused(false),
      mEntryInfo(nullptr),
      mResourceInfo(nullptr)
{
    if (anOther->mEntryInfo != nullptr && anOther->mEntryInfo->GetPackedData() != nullptr)
        SetEntryInfo(anOther->mEntryInfo->GetPackedData());
    if (anOther->mResourceInfo != nullptr && anOther->mResourceInfo->GetPackedData() != nullptr)
        SetResourceInfo(anOther->mResourceInfo->GetPackedData());
}

CmdInternetPushInfo::~CmdInternetPushInfo()
{
    zoAssert(mData == NULL);
    delete mEntryInfo;
    delete mResourceInfo;
}

void CmdInternetPushInfo::SetEntryInfo(zoPackedData_t* aData)
{
    delete mEntryInfo;
    mEntryInfo = new CDSEntryInfo(zoPackedData_Duplicate(aData));
}

void CmdInternetPushInfo::SetResourceInfo(zoPackedData_t* aData)
{
    delete mResourceInfo;
    mResourceInfo = new CDSResourceInfo(zoPackedData_Duplicate(aData), nullptr);
}
