/*
 * Runs the master effect on the input picture and mixes the result over that input. Process first
 * settles the cases that pass the input through, then tries LendDeferred, which hands the output
 * pin stages to be drawn later. Only when that returns false does it draw at once: the effect into
 * m_ownTarget, then input and overlay into a shared target. The processor must run once per frame,
 * so LendDeferred may return false only before it has called it.
 */
#include "engine/graph/PVMasterFXElement.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "core/FourCC.h"
#include "core/Trace.h"
#include "core/Variable.h"
#include "effects/Processor.h"
#include "effects/ProcessorTools.h"
#include "engine/graph/BitmapPin.h"
#include "gpu/display/PointwiseBlend.h"
#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/GPUValues.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/Renderer.h"

PVMasterFXElement::PVMasterFXElement() : PVFXElement(kMaster)
{
    // Either lookup may give null: Process then takes a mix of 1 and counts the effect as switched
    // on.
    ControlRoom* room = ControlRoom::GetInstance();
    m_mix = room->FindVariable(MakeFourCC("FXMM"));
    m_switch = room->FindChannel(L"MASTER_FX");
}

PVMasterFXElement::~PVMasterFXElement() = default;

bool PVMasterFXElement::CreateGPUResources(GPU::Renderer* renderer)
{
    m_renderer = renderer;
    // Comes before the surfaces because the overlay is bound to m_ownTarget, which this class does
    // not create itself.
    PVFXElement::CreateGPUResources(renderer);
    m_inputSurface = CreateFullTargetSurface(renderer, false);
    m_overlaySurface = CreateFullTargetSurface(renderer, true);
    if (m_overlaySurface)
        m_overlaySurface->SetTexture(0, m_ownTarget.get());
    m_mixTarget.reset(GPU::CreateRenderTarget2D(
        renderer, GPUEnginePreferencesService::GetInstance()->GetRendererTargetSize(renderer), GPU::kFormatARGB32,
        L"Master mix render target"));
    // Without a mix target LendDeferred returns false, so Process draws the mix directly.
    if (m_mixTarget && m_mixTarget->errorFlag)
        m_mixTarget.reset();
    return true;
}

void PVMasterFXElement::ReleaseGPUResources()
{
    PVFXElement::ReleaseGPUResources();
    m_inputSurface.reset();
    m_overlaySurface.reset();
    m_mixTarget.reset();
}

bool PVMasterFXElement::LendDeferred(const GPU::Picture& input, float mix, const float* parameters)
{
    GPU::PointwisePasses* passes = GPU::PointwisePasses::Active();
    // The mix stage needs its shaders before the effect's frame work is
    // done, which must happen once whichever way the frame goes.
    if (!passes || !m_ownTarget || !m_mixTarget || (mix < 1.0f && !passes->Prepare(GPU::kOverBlend)))
        return false;
    GPU::Picture effect;
    GPU::Picture inputs[2] = {input, GPU::Picture()};
    GPU::PointwiseStage stage;
    switch (m_processor->OfferPointwiseWithRenderer(2, parameters, inputs, stage)) {
    case PointwiseOffer::Unchanged:
        m_output->Lend(input);
        return true;
    case PointwiseOffer::Stage:
        m_node.Set(stage, inputs[0], inputs[1], m_ownTarget.get(), BlackTexture());
        effect = GPU::Picture(&m_node);
        break;
    case PointwiseOffer::None:
        // A processor that draws nothing still had its turn, so the input is lent and true
        // returned; false would make Process run it again.
        if (!m_processor->ProcessWithRenderer(m_ownTarget.get(), input.Draw(), 2, parameters)) {
            m_output->Lend(input);
            return true;
        }
        effect = GPU::Picture(static_cast<GPU::Texture2D*>(m_ownTarget.get()));
        break;
    }
    if (mix == 1.0f) {
        m_output->Lend(effect);
        return true;
    }
    GPU::PointwiseStage blend;
    blend.function = &GPU::kOverBlend;
    blend.constants[2] = GPU::PackedAlphaByte(mix);
    m_mixNode.Set(blend, input, effect, m_mixTarget.get(), BlackTexture());
    m_output->Lend(GPU::Picture(&m_mixNode));
    return true;
}

void PVMasterFXElement::Process()
{
    try {
        float mix = m_mix ? m_mix->GetValue() : 1.0f;
        const GPU::Picture lent = m_input->GetPicture();
        // The input goes on untouched, without asking the processor. A switch value of 0.4 turns
        // the effect off, 0.5 leaves it on.
        if ((m_switch && m_switch->GetValue() < 0.5f) || mix == 0.0f || lent.IsEmpty() || !m_processor ||
            !m_ownTarget) {
            m_output->Lend(lent);
            return;
        }
        const float parameters[2] = {ClampEffectParameter(GetParam(0)), ClampEffectParameter(GetParam(1))};
        m_output->ClearRefresh();
        if (LendDeferred(lent, mix, parameters))
            return;
        GPU::Texture2D* input = lent.Draw();
        // After a failure the mix becomes 0, so the overlay drawn below is fully transparent and
        // the input shows. At 1 the effect's own target is the result and no mixing pass is
        // needed; at 0.25 an opaque effect pixel counts a quarter and the input three quarters.
        if (!m_processor->ProcessWithRenderer(m_ownTarget.get(), input, 2, parameters))
            mix = 0.0f;
        else if (mix == 1.0f) {
            m_output->SetTexture(m_ownTarget.get());
            return;
        }
        // The scene reads the input while it draws, so it needs another texture as its target.
        // Without one, or without the surfaces, the plain input is shown.
        GPU::Texture2D* target = SharedTargetBesides(input);
        if (!target || !m_inputSurface || !m_overlaySurface) {
            m_output->SetTexture(input);
            return;
        }
        m_renderer->BeginSceneOnTexture(target);
        // Blending states outlive the scene that set them (a processor may
        // leave adding on), so the input replaces the target's old content.
        m_renderer->SetBlending(kReplaceBlending);
        DrawTexture(*m_inputSurface, input);
        m_renderer->SetBlending(kOverBlending);
        m_overlaySurface->SetColor(GPU::Color(1.0f, 1.0f, 1.0f, mix));
        m_overlaySurface->Draw();
        m_renderer->EndScene();
        m_output->SetTexture(target);
    } catch (...) {
        // The exception ends here, so the rest of the network still runs in this frame.
        TraceDebug(L"Got exeption processing master effect");
        // A scene left open would refuse every scene of the frames to come.
        if (m_renderer && m_renderer->IsInsideScene())
            m_renderer->EndScene();
    }
}
