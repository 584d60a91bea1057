#include "sources/VisualSourceService.h"

#include "core/FourCC.h"

VisualSourceService::VisualSourceService()
    : DeviceContainer(MakeFourCC("VISS"), L"Visual source service", true)
{
}

namespace {

template <class Call> void ForEachLoader(T_SimpleList<Device>& loaders, Call call)
{
    IteratorPtr<Device> it(loaders.CreateIterator());
    for (; !it->IsDone(); it->Next())
        call(*it->Current());
}

} // namespace

bool VisualSourceService::Init(int argument)
{
    ForEachLoader(*this, [argument](Device& loader) { loader.Init(argument); });
    return true;
}

void VisualSourceService::Exit()
{
    ForEachLoader(*this, [](Device& loader) { loader.Exit(); });
}

bool VisualSourceService::IsReady()
{
    ForEachLoader(*this, [](Device& loader) { loader.IsReady(); });
    return true;
}

void VisualSourceService::Refresh()
{
    ForEachLoader(*this, [](Device& loader) { loader.Refresh(); });
}

void VisualSourceService::SetSizer(std::int32_t kind, VisualSizer* sizer)
{
    if (kind >= 0 && kind < kSizerCount)
        m_sizers[kind].store(sizer);
}

VisualSizer* VisualSourceService::GetSizer(std::int32_t kind) const
{
    return kind >= 0 && kind < kSizerCount ? m_sizers[kind].load() : nullptr;
}
