/*
 * Detaches a listener from its broadcasters, relying on DoRemoveListener to shrink mBroadcasters.
 */
#include "platform/zo/zoListener.h"

#include "platform/zo/zoBroadcaster.h"

void zoListener::LeaveAll()
{
    while (!mBroadcasters.empty())
        mBroadcasters.back()->DoRemoveListener(this);
}
