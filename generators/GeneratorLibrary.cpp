/*
 * Fills the two module libraries from one table, reads the generator files, keeps those that pass
 * the level and name checks, and hands GPU set-up and release on to modules and generators. The
 * constructor has to run before Load, because parsing a camera element looks its module up by name
 * in those libraries. The list owns what it took, and lookups, set-up and release all walk it.
 */
#include "generators/GeneratorLibrary.h"

#include "core/files/Dir.h"
#include "core/Trace.h"
#include "generators/modules/AnimatedParticles.h"
#include "generators/modules/AnimatedPlane.h"
#include "generators/cameras/BeatAnimatedCamera.h"
#include "generators/modules/BeatStrob.h"
#include "generators/modules/Copier.h"
#include "generators/modules/Deformator.h"
#include "generators/modules/DistortedShape.h"
#include "generators/modules/EffectModule.h"
#include "generators/cameras/GeneratorCameraModuleLibrary.h"
#include "generators/GeneratorModuleLibrary.h"
#include "generators/modules/ParticleAudio.h"
#include "generators/modules/ShapeAudio.h"
#include "generators/modules/Spectrum3D.h"
#include "generators/modules/Volume.h"
#include "generators/cameras/YRotatingCamera.h"
#include "generators/cameras/ZoomingCamera.h"
#include "gpu/GPULevelService.h"

#include <memory>

namespace {

// One built-in module: a generator module or a camera module.
struct BuiltInModule {
    // Exactly one of the two pointers is set; the constructor takes a null makeModule to mean a
    // camera module.
    GeneratorModule* (*makeModule)();
    GeneratorCameraModule* (*makeCamera)();
};

template <class M> constexpr BuiltInModule Module()
{
    // A lambda without captures converts to a plain function pointer, so the table can be
    // constexpr and no module is made until the constructor calls it.
    return {[]() -> GeneratorModule* { return new M; }, nullptr};
}
template <class M> constexpr BuiltInModule Camera()
{
    return {nullptr, []() -> GeneratorCameraModule* { return new M; }};
}

// Registration order: the generator modules, then the camera modules. A new
// module takes its place here and nowhere else.
constexpr BuiltInModule kBuiltInModules[] = {
    Module<ParticleAudio>(),
    Module<Copier>(),
    Module<Deformator>(),
    Module<ShapeAudio>(),
    Module<Spectrum3D>(),
    Module<Volume>(),
    Module<DistortedShape>(),
    Module<AnimatedPlane>(),
    Module<EffectModule>(),
    Module<BeatStrob>(),
    Module<AnimatedParticles>(),
    Camera<YRotatingCamera>(),
    Camera<BeatAnimatedCamera>(),
    Camera<ZoomingCamera>(),
};

} // namespace

GeneratorLibrary::GeneratorLibrary()
{
    GeneratorModuleLibrary* modules = GeneratorModuleLibrary::GetInstance();
    GeneratorCameraModuleLibrary* cameras = GeneratorCameraModuleLibrary::GetInstance();
    for (const BuiltInModule& builtIn : kBuiltInModules) {
        if (builtIn.makeModule)
            modules->Append(builtIn.makeModule());
        else
            cameras->Append(builtIn.makeCamera());
    }
}

GeneratorLibrary::~GeneratorLibrary()
{
    IteratorPtr<Generator> it(m_generators.CreateIterator());
    for (; !it->IsDone(); it->Next())
        it->Current()->CloseIfOpen();
    m_generators.Clear(false);
}

bool GeneratorLibrary::Load()
{
    m_folder = Path(L"gen:", true);
    Dir folder(m_folder);
    folder.Read(L"*.xml");
    IteratorPtr<Path> it(folder.CreateIterator());
    for (; !it->IsDone(); it->Next()) {
        std::unique_ptr<Generator> generator = std::make_unique<Generator>(*it->Current());
        // The unique_ptr deletes a generator that fails to parse or is turned down; release gives
        // it up only after the list has taken it, so it has one owner throughout.
        if (generator->Parse() && AddGenerator(generator.get()))
            generator.release();
    }
    return true;
}

bool GeneratorLibrary::AddGenerator(Generator* generator)
{
    // Checked before the name, so a generator this GPU cannot run reserves nothing: at level 2, a
    // file needing 3 is dropped and a later one of the same name needing 2 is still taken.
    if (generator->GetRequiredLevel() > GPULevelService::GetInstance()->GetLevel())
        return false;
    if (FindGenerator(generator->GetName())) {
        TraceDebug(L"Error: two generators have the same name (%ls)", generator->GetName());
        return false;
    }
    m_generators.Append(generator);
    return true;
}

Generator* GeneratorLibrary::FindGenerator(const std::wstring& name)
{
    // A linear search; the first match is the only one, since AddGenerator refuses a name already
    // in the list.
    IteratorPtr<Generator> it(m_generators.CreateIterator());
    for (; !it->IsDone(); it->Next())
        if (it->Current()->GetName() == name)
            return it->Current();
    return nullptr;
}

bool GeneratorLibrary::CreateGPUResources(GPU::Renderer* renderer)
{
    // A failure of the generator modules skips the camera modules, and either failure returns
    // before any generator is set up.
    if (!GeneratorModuleLibrary::GetInstance()->CreateGPUResources(renderer) ||
        !GeneratorCameraModuleLibrary::GetInstance()->CreateGPUResources(renderer))
        return false;
    IteratorPtr<Generator> it(m_generators.CreateIterator());
    for (; !it->IsDone(); it->Next())
        it->Current()->CreateGPUResources(renderer);
    return true;
}

void GeneratorLibrary::ReleaseGPUResources()
{
    // The modules let go first, so their GPU resources are already released when each generator
    // releases its own.
    GeneratorModuleLibrary::GetInstance()->ReleaseGPUResources();
    GeneratorCameraModuleLibrary::GetInstance()->ReleaseGPUResources();
    IteratorPtr<Generator> it(m_generators.CreateIterator());
    for (; !it->IsDone(); it->Next())
        it->Current()->ReleaseGPUResources();
}
