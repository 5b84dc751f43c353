#include "platform/zo/zoTimeVal.h"

namespace {

int64_t ToUS(const zotimeval* aTime)
{
    return static_cast<int64_t>(aTime->tv_sec) * 1000000 + aTime->tv_usec;
}

void FromUS(zotimeval* aTime, int64_t aUS)
{
    int64_t seconds = aUS / 1000000;
    int64_t micro = aUS % 1000000;
    if (micro < 0) {
        micro += 1000000;
        seconds -= 1;
    }
    aTime->tv_sec = static_cast<int32_t>(seconds);
    aTime->tv_usec = static_cast<int32_t>(micro);
}

} // namespace

void zoTimeVal_Add(zotimeval* aTime, const zotimeval* aDelta)
{
    FromUS(aTime, ToUS(aTime) + ToUS(aDelta));
}

void zoTimeVal_AddMS(zotimeval* aTime, uint32_t aMilliseconds)
{
    FromUS(aTime, ToUS(aTime) + static_cast<int64_t>(aMilliseconds) * 1000);
}

int zoTimeVal_Compare(const zotimeval* aA, const zotimeval* aB)
{
    int64_t a = ToUS(aA);
    int64_t b = ToUS(aB);
    return a < b ? -1 : (a > b ? 1 : 0);
}

int zoTimeVal_Substract(zotimeval* aResult, const zotimeval* aA, const zotimeval* aB)
{
    int64_t difference = ToUS(aA) - ToUS(aB);
    if (difference < 0) {
        aResult->tv_sec = 0;
        aResult->tv_usec = 0;
        return -1;
    }
    FromUS(aResult, difference);
    return 0;
}

void zoTimeVal_TimeOfTimeOut(zotimeval* aDeadline, uint32_t aMilliseconds)
{
    zoTime_GetTimeOfDay(aDeadline);
    zoTimeVal_AddMS(aDeadline, aMilliseconds);
}

uint32_t zoTimeVal_RemainingTimeOut(const zotimeval* aDeadline)
{
    zotimeval now;
    zoTime_GetTimeOfDay(&now);
    int64_t remaining = ToUS(aDeadline) - ToUS(&now);
    if (remaining <= 0)
        return 0;
    int64_t ms = (remaining + 999) / 1000;
    return ms > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
}

uint64_t zoTimeVal_ToMS(const zotimeval* aTime)
{
    int64_t us = ToUS(aTime);
    return us <= 0 ? 0 : static_cast<uint64_t>(us) / 1000u;
}
