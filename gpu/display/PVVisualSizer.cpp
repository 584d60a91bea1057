/*
 * Hands out pointers to sizers that are its own members, so callers borrow them and must not
 * delete them.
 */
#include "gpu/display/PVVisualSizer.h"

PVVisualSizer::PVVisualSizer() : m_flashSizer(&m_settings) {}

VisualSizer* PVVisualSizer::GetSizer(std::int32_t kind)
{
    switch (kind) {
    case 0: return &m_imageSizer;
    case 1:
    case 2: return &m_movieSizer;
    case 3: return &m_flashSizer;
    case 4: return &m_generatorSizer;
    default: return nullptr;
    }
}
