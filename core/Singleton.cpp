#include "core/Singleton.h"

namespace {
constinit SingletonRegistry g_registry;
}

SingletonRegistry& SingletonRegistry::GetInstance()
{
    return g_registry;
}
