// The output sizers of the application, one per visual kind, created with
// the boot services and kept until exit.
#pragma once

#include "core/Singleton.h"
#include "gpu/OutputSizers.h"

#include <cstdint>

class PVVisualSizer : public T_Singleton<PVVisualSizer> {
public:
    // 0 still image, 1 movie and 2 live source, 3 Flash, 4 generated
    // visual; null for any other kind.
    VisualSizer* GetSizer(std::int32_t kind);

private:
    friend class T_Singleton<PVVisualSizer>;
    PVVisualSizer();

    ImageSizer m_imageSizer;
    MovieSizer m_movieSizer;
    FlashSizer m_flashSizer;
    GeneratorSizer m_generatorSizer;
};
