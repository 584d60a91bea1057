/*
 * Holds the one registry and its lock, declared first to outlive it.
 */
#include "core/Singleton.h"

namespace {
constinit std::mutex g_registryLock;
constinit SingletonRegistry g_registry(g_registryLock);
}

SingletonRegistry& SingletonRegistry::GetInstance()
{
    return g_registry;
}
