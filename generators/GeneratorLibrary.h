// The generators of the "gen:" folder that this GPU can run, each under a
// name no earlier one took. Its construction registers the built-in
// generator modules and camera modules in their libraries, so those are
// deleted before it at exit.
//
// Threads: construction and Load on the user-interface thread at start-up,
// before the render thread exists; the GPU set-up and release on the render
// thread; FindGenerator and CreateIterator on the user-interface and
// project-loading threads. The list does not change after Load, so nothing
// is locked.
#pragma once

#include "core/files/Path.h"
#include "core/SimpleList.h"
#include "core/Singleton.h"
#include "generators/Generator.h"

#include <string>

namespace GPU {
class Renderer;
} // namespace GPU

class GeneratorLibrary : public T_Singleton<GeneratorLibrary> {
public:
    // Reads every "*.xml" entry of "gen:" (archive or folder) in listing
    // order into a generator and offers those that parse to AddGenerator.
    // Files are read once per run. Always true: a refused file is dropped.
    bool Load();
    // Takes the generator (then owned) unless it needs a GPU level above the
    // device's (silently) or its name is taken (with a debug-trace line):
    // false, and the caller deletes it.
    bool AddGenerator(Generator* generator);
    // The generator named exactly so (case counts), or null; the library keeps it.
    Generator* FindGenerator(const std::wstring& name);
    // A new iterator over the generators in the order they were taken; the
    // caller deletes it.
    I_Iterator<Generator>* CreateIterator(bool reverse) { return m_generators.CreateIterator(reverse); }
    int GetCount() const { return m_generators.GetCount(); }

    // Render thread: the module libraries' set-up (false when either fails),
    // then every generator's, whose failures only keep that generator from
    // starting; and the release in the same order.
    bool CreateGPUResources(GPU::Renderer* renderer);
    void ReleaseGPUResources();

private:
    friend class T_Singleton<GeneratorLibrary>;
    GeneratorLibrary();
    // Closes every generator, then deletes them.
    ~GeneratorLibrary() override;

    T_SimpleList<Generator> m_generators{true, false};
    Path m_folder;
};
