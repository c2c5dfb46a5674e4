/*
 * Wraps a pthread mutex, choosing its type once at construction.
 */
#include "portable-core/threads/CNoxThreadMutex.h"

CNoxThreadMutex::CNoxThreadMutex(bool recursive)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Otherwise the type stays the default one, which its holder must not lock again.
    if (recursive)
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mMutex, &attributes);
    // The mutex keeps its type; the attributes matter just while it is initialised.
    pthread_mutexattr_destroy(&attributes);
}

CNoxThreadMutex::~CNoxThreadMutex()
{
    pthread_mutex_destroy(&mMutex);
}

void CNoxThreadMutex::Lock()
{
    pthread_mutex_lock(&mMutex);
}

void CNoxThreadMutex::Unlock()
{
    pthread_mutex_unlock(&mMutex);
}

bool CNoxThreadMutex::TryLock()
{
    return pthread_mutex_trylock(&mMutex) == 0;
}
