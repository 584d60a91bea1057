/*
 * Ends the network in one input pin, from which the picture of the frame is fetched on request.
 */
#include "engine/graph/PVMainOutElement.h"

#include "engine/graph/BitmapPin.h"

PVMainOutElement::PVMainOutElement()
{
    m_input = AddBitmapPin(Pin::kInput);
}

bool PVMainOutElement::CreateGPUResources(GPU::Renderer* renderer)
{
    m_input->SetRenderer(renderer);
    return true;
}

void PVMainOutElement::ReleaseGPUResources()
{
    m_input->Release();
}

GPU::Texture2D* PVMainOutElement::GetTexture()
{
    return m_input->GetTexture();
}
