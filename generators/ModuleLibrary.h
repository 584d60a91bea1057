// What the module library and the camera-module library share: an owning,
// unlocked list of modules in registration order, searched by exact name.
// Filled on the user-interface thread at start-up and not changed after;
// the GPU set-up and release run on the render thread.
#pragma once

#include "core/Singleton.h"

#include <string>

namespace GPU {
class Renderer;
} // namespace GPU

template <class Library, class Module> class T_ModuleLibrary : public T_Singleton<Library> {
public:
    // The library owns the module from here on.
    void Append(Module* module) { m_modules.Append(module); }

    // The first module registered under exactly this name (case counts), or null.
    Module* FindModule(const std::wstring& name)
    {
        IteratorPtr<Module> it(m_modules.CreateIterator());
        for (; !it->IsDone(); it->Next())
            if (it->Current()->GetName() == name)
                return it->Current();
        return nullptr;
    }

    // A new iterator over the modules in registration order; the caller deletes it.
    I_Iterator<Module>* CreateIterator() { return m_modules.CreateIterator(); }

    // Every module's set-up in list order; a module's failure is ignored.
    bool CreateGPUResources(GPU::Renderer* renderer)
    {
        IteratorPtr<Module> it(m_modules.CreateIterator());
        for (; !it->IsDone(); it->Next())
            it->Current()->CreateGPUResources(renderer);
        return true;
    }
    void ReleaseGPUResources()
    {
        IteratorPtr<Module> it(m_modules.CreateIterator());
        for (; !it->IsDone(); it->Next())
            it->Current()->ReleaseGPUResources();
    }

protected:
    T_ModuleLibrary() = default;

private:
    T_SimpleList<Module> m_modules{true, false};
};
