#include "platform/zo/zoQuery.h"

void zoQuery::Done()
{
    mExecuted = 1;
    delete this;
}

zoQuery::~zoQuery() = default;
