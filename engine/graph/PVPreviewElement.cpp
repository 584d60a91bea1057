/*
 * Holds the picture at one input pin for a preview window, and keeps the renderer so that
 * GetRenderer can return it.
 */
#include "engine/graph/PVPreviewElement.h"

#include "engine/graph/BitmapPin.h"

PVPreviewElement::PVPreviewElement()
{
    m_input = AddBitmapPin(Pin::kInput);
}

bool PVPreviewElement::CreateGPUResources(GPU::Renderer* renderer)
{
    m_renderer = renderer;
    m_input->SetRenderer(renderer);
    return true;
}

void PVPreviewElement::ReleaseGPUResources()
{
    m_input->Release();
}

GPU::Texture2D* PVPreviewElement::GetTexture()
{
    return m_input->GetTexture();
}
