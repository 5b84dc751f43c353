#include "platform/zo/zoListener.h"

#include "platform/zo/zoBroadcaster.h"

zoListener::~zoListener()
{
    while (!mBroadcasters.empty())
        mBroadcasters.back()->RemoveListener(this);
}
