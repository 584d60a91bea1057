/*
 * Routes one of two input pictures to the main output each frame, chosen by a control-room channel
 * that is looked up once at construction. The output pin borrows the chosen input's picture.
 */
#include "engine/graph/PVSwitcher.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "engine/graph/BitmapPin.h"

PVSwitcher::PVSwitcher()
{
    m_output = AddBitmapPin(Pin::kOutput);
    m_mixInput = AddBitmapPin(Pin::kInput);
    m_blackInput = AddBitmapPin(Pin::kInput);
    m_instantBlack = ControlRoom::GetInstance()->FindChannel(L"INSTA_BLACK");
}

bool PVSwitcher::CreateGPUResources(GPU::Renderer* renderer)
{
    m_renderer = renderer;
    m_output->SetRenderer(renderer);
    m_mixInput->SetRenderer(renderer);
    m_blackInput->SetRenderer(renderer);
    return true;
}

void PVSwitcher::ReleaseGPUResources()
{
    m_output->Release();
    m_mixInput->Release();
    m_blackInput->Release();
}

void PVSwitcher::Process()
{
    // A missing channel counts as released, so the mix shows; so does a value of exactly 0.5.
    const bool black = m_instantBlack && m_instantBlack->GetValue() > 0.5f;
    // The mix may still be a pointwise stage: the main output draws it.
    m_output->Lend((black ? m_blackInput : m_mixInput)->GetPicture());
}
