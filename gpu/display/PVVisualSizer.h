// The output sizers of the application, one per visual kind, created with
// the boot services and kept until exit. The Flash maximum is read from the
// settings store once, when the sizers are created (user-interface thread).
#pragma once

#include "core/Singleton.h"
#include "gpu/display/OutputSizers.h"

#include <cstdint>

class PVVisualSizer : public T_Singleton<PVVisualSizer> {
public:
    // 0 still image, 1 movie and 2 live source, 3 Flash, 4 generated
    // visual; null for any other kind.
    VisualSizer* GetSizer(std::int32_t kind);

private:
    friend class T_Singleton<PVVisualSizer>;
    PVVisualSizer();

    SetupDataSettings m_settings;  // before the Flash sizer, which reads it
    ImageSizer m_imageSizer;
    MovieSizer m_movieSizer;
    FlashSizer m_flashSizer;
    GeneratorSizer m_generatorSizer;
};
