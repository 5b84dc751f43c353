/*
 * Anchors the abstract download manager interface with its out-of-line virtual destructor.
 */
#include "platform/zoStreaming/zoProgressiveStreamDownloaderMgr.h"

zoProgressiveStreamDownloaderMgr::~zoProgressiveStreamDownloaderMgr()
{
}
