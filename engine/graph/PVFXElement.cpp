/*
 * Runs one effect on the picture between the input and output pin and decides every frame how the
 * result is handed on. Process takes the lent picture and either lends it on unchanged, lends a
 * node that describes a stage still to be drawn, or has the processor draw into a target at once.
 * SetEffect makes the processor and Start readies it; a processor that fails to start is dropped,
 * and without one the picture passes through. SetParams and GetParam go through control room
 * variables, so the element keeps no parameter values of its own.
 */
#include "engine/graph/PVFXElement.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "core/FourCC.h"
#include "core/Trace.h"
#include "core/Variable.h"
#include "effects/Effect.h"
#include "effects/Processor.h"
#include "engine/graph/BitmapPin.h"
#include "engine/Preferences.h"
#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/GPUResourceService.h"
#include "gpu/targets/RenderTarget2D.h"

#include <algorithm>
#include <cmath>

namespace {

struct ParameterIds {
    FourCC first;
    FourCC second;
};

// Indexed by the element's index, so the order of the rows must follow kDeckA, kDeckB, kMaster and
// kFinal.
constexpr ParameterIds kParameterIds[] = {
    {MakeFourCC("FXA1"), MakeFourCC("FXA2")},
    {MakeFourCC("FXB1"), MakeFourCC("FXB2")},
    {MakeFourCC("FXM1"), MakeFourCC("FXM2")},
    {MakeFourCC("FXF1"), MakeFourCC("FXF2")},
};

} // namespace

float ClampEffectParameter(float value)
{
    // The not-a-number test comes first because std::clamp compares with less-than, which is false
    // for a not-a-number, and would return it unchanged.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

float SnapEffectParameter(float value)
{
    // For example 0.495 becomes 0.5, while 0.49 and 0.501 stay as they are.
    return value >= 0.4921094f && value <= 0.5000781f ? 0.5f : value;
}

PVFXElement::PVFXElement(std::int32_t index) : m_index(index)
{
    m_output = AddBitmapPin(Pin::kOutput);
    m_input = AddBitmapPin(Pin::kInput);
    // With an index outside the table both variables stay null: SetParams then writes nothing and
    // GetParam gives 0.
    if (index >= 0 && index < static_cast<std::int32_t>(std::size(kParameterIds))) {
        ControlRoom* room = ControlRoom::GetInstance();
        m_first = room->FindVariable(kParameterIds[index].first);
        m_second = room->FindVariable(kParameterIds[index].second);
    }
}

PVFXElement::~PVFXElement() = default;

void PVFXElement::SetEffect(Effect* effect)
{
    // All state of the previous effect goes before the null test, so setting no effect also clears
    // the name, the hold record and the switched-off flag.
    m_processor.reset();
    m_effectName.clear();
    m_holds = EffectHoldWatch::Record();
    m_switchedOff = false;
    if (!effect)
        return;
    if (!effect->HasFailed())
        m_processor.reset(effect->CreateProcessor());
    // The deck and final effects read the picture where the processor says.
    if (m_processor && m_index != kMaster)
        m_processor->SetHandOnAllowed(true);
    // A failed effect still leaves its name here, although it has no processor and the picture
    // passes through.
    m_effectName = effect->GetName();
}

void PVFXElement::SetParams(float first, float second)
{
    if (m_first)
        m_first->SetValue(first);
    if (m_second)
        m_second->SetValue(second);
}

float PVFXElement::GetParam(int which) const
{
    const Variable* variable = which == 0 ? m_first : m_second;
    return variable ? variable->GetValue() : 0.0f;
}

bool PVFXElement::CreateGPUResources(GPU::Renderer* renderer)
{
    m_output->SetRenderer(renderer);
    m_input->SetRenderer(renderer);
    m_ownTarget.reset(GPU::CreateRenderTarget2D(
        renderer, GPUEnginePreferencesService::GetInstance()->GetRendererTargetSize(renderer), GPU::kFormatARGB32,
        L"PVFXElement render target"));
    // A target in error is no target: the shared ones stand in.
    if (m_ownTarget && m_ownTarget->errorFlag)
        m_ownTarget.reset();
    return true;
}

void PVFXElement::ReleaseGPUResources()
{
    m_output->Release();
    m_input->Release();
    // The processor is not remade by CreateGPUResources; the picture passes through until
    // SetEffect is called again.
    m_processor.reset();
    m_ownTarget.reset();
}

bool PVFXElement::Start(const double& time)
{
    if (m_processor && !m_processor->StartWithRenderer(time))
        m_processor.reset();
    return true;
}

void PVFXElement::Stop()
{
    if (m_processor)
        m_processor->StopForward();
}

void PVFXElement::SetTime(const double& time)
{
    if (m_processor)
        m_processor->SetTimeForward(time);
}

void PVFXElement::EndFrame()
{
    if (m_processor)
        m_processor->EndFrameForward();
}

GPU::Texture2D* PVFXElement::BlackTexture()
{
    GPUResourceService* resources = GPUResourceService::PeekInstance();
    return resources ? resources->GetBlackTexture() : nullptr;
}

GPU::Texture2D* PVFXElement::SharedTargetBesides(GPU::Texture2D* input)
{
    GPUResourceService* resources = GPUResourceService::PeekInstance();
    if (!resources)
        return nullptr;
    GPU::Texture2D* first = resources->GetSharedTarget1();
    return first == input ? resources->GetSharedTarget2() : first;
}

void PVFXElement::Process()
{
    try {
        m_output->ClearRefresh();
        const GPU::Picture lent = m_input->GetPicture();
        if (!m_processor || (m_index == kFinal && Preferences::GetInstance()->GetDisableBrightness())) {
            m_output->Lend(lent);
            return;
        }
        // Clamping comes before snapping: 1.7 becomes 1 and stays, 0.495 becomes 0.5.
        const float parameters[2] = {SnapEffectParameter(ClampEffectParameter(GetParam(0))),
                                     SnapEffectParameter(ClampEffectParameter(GetParam(1)))};
        // Only into a target of its own: a shared one may be drawn into
        // by others before the stage is. A measured frame draws the effect
        // on its own, to time it.
        const bool measured = m_watch && m_watch->Measures(m_holds);
        if (m_ownTarget && GPU::PointwisePasses::Active() && !measured) {
            GPU::Picture inputs[2] = {lent, GPU::Picture()};
            GPU::PointwiseStage stage;
            switch (m_processor->OfferPointwiseWithRenderer(2, parameters, inputs, stage)) {
            case PointwiseOffer::Unchanged:
                m_output->Lend(lent);
                return;
            case PointwiseOffer::Stage:
                // The output lends a pointer to the node, so the node is a member that outlives
                // this call. The inputs are read from the array after the processor has had it.
                m_node.Set(stage, inputs[0], inputs[1], m_ownTarget.get(), BlackTexture());
                m_output->Lend(GPU::Picture(&m_node));
                return;
            case PointwiseOffer::None:
                break;
            }
        }
        GPU::Texture2D* input = lent.Draw();
        // The shared fallback must differ from the input, or the processor would read the texture
        // it is drawing into.
        GPU::Texture2D* target = m_ownTarget ? m_ownTarget.get() : SharedTargetBesides(input);
        bool drawn = false;
        if (!measured)
            drawn = m_processor->ProcessWithRenderer(target, input, 2, parameters);
        else if (!ProcessWatched(target, input, parameters, drawn)) {
            // ProcessWatched has already deleted the processor here, so the Result call below must
            // not be reached.
            m_output->SetTexture(input);
            return;
        }
        m_output->SetTexture(drawn ? m_processor->Result(target) : input);
    } catch (...) {
        // The exception ends here and the processor is kept, so the next frame tries it again.
        TraceDebug(L"Got exception processing effect %ls", m_effectName.c_str());
    }
}

bool PVFXElement::ProcessWatched(GPU::Texture2D* target, GPU::Texture2D* input, const float* parameters, bool& drawn)
{
    GPU::Renderer* renderer = m_processor->GetRenderer();
    const std::uint32_t begin = m_watch->Begin(renderer);
    drawn = m_processor->ProcessWithRenderer(target, input, 2, parameters);
    if (!m_watch->End(renderer, begin, m_effectName, m_index == kDeckA ? L"A" : L"B", m_holds))
        return true;
    m_processor->StopForward();
    m_processor.reset();
    // Outlives the processor: PVGraph reads the flag before it sets the deck's next effect, which
    // clears it.
    m_switchedOff = true;
    return false;
}
