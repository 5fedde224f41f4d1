#include "MessageThreadExclusion.h"

#include "compat/CallSync.h"

void MessageThreadExclusion::holdWhileDestroying()
{
    if (! callerMayActAsMessageThread())
        lock.emplace();
}
