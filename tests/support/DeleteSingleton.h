// Drops a singleton left by an earlier test, so that each test starts from a
// fresh instance.
#pragma once

#include "core/Singleton.h"

template <class T> void DeleteSingleton()
{
    if (T* old = T::PeekInstance())
        SingletonRegistry::GetInstance().Remove(old, true);
}
