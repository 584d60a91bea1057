/*
 * Builds the fixed network of two decks, their effects and previews, the mix, the master and final
 * effect and the output, and drives it frame by frame. Changes arrive as events through PostEvent
 * and wait in a queue. ProcessFrame first applies them all, then sets the blender positions from
 * what the decks now hold, and only then runs the elements, so a frame is drawn with one settled
 * state. The graph also remembers the stamps of effects the hold watch switched off, so that a
 * later cell update does not bring them back.
 */
#include "engine/graph/PVGraph.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "core/FourCC.h"
#include "core/system/TimeService.h"
#include "core/Trace.h"
#include "core/Variable.h"
#include "engine/graph/BitmapPin.h"
#include "engine/Cell.h"
#include "engine/graph/PVBlenderElement.h"
#include "engine/graph/PVFXElement.h"
#include "engine/graph/PVGraphElementFactory.h"
#include "engine/graph/PVGraphEvent.h"
#include "engine/graph/PVMainOutElement.h"
#include "engine/graph/PVMasterFXElement.h"
#include "engine/graph/PVPreviewElement.h"
#include "engine/graph/PVSourceElement.h"
#include "engine/graph/PVSwitcher.h"
#include "engine/Preferences.h"
#include "sources/MoviePlayer.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Not owned and read only in the constructor: setting it affects graphs made afterwards, and null
// means the standard elements.
PVGraphElementFactory* s_factory = nullptr;

// Sources 0 and 1 are the decks, so the background takes the next index.
constexpr std::int32_t kBackground = 2;
constexpr std::int32_t kFinalEffect = 3;

// The blenders' blend mode for a cell's blending mode; the two lists order
// subtract and multiply, minimum and maximum differently.
std::optional<std::int32_t> TransitionBlendModeOf(std::int32_t blending)
{
    // A value outside the list gives no mode, and the caller then leaves the blender's mode alone.
    // Multiply gives 2 and subtraction 3, for example.
    switch (blending) {
    case BlendingModeCopy:
        return 0;
    case BlendingModeAddition:
        return 1;
    case BlendingModeSubstraction:
        return 3;
    case BlendingModeMultiply:
        return 2;
    case BlendingModeMaximum:
        return 5;
    case BlendingModeMinimum:
        return 4;
    default:
        return std::nullopt;
    }
}

bool IsPlayMode(std::int32_t mode)
{
    // Guards the cast to PlayMode: the cell stores a plain integer, which may hold a value the
    // enumeration does not have.
    return mode == PlayModeOnce || mode == PlayModeLoop || mode == PlayModePingPong;
}

bool IsMaskMode(std::int32_t mode)
{
    return mode == MaskingModeNone || mode == MaskingModeLuminance || mode == MaskingModeChrominance;
}

bool IsDeck(std::int32_t deck)
{
    return deck == 0 || deck == 1;
}

} // namespace

void PVGraph::SetElementFactory(PVGraphElementFactory* factory)
{
    s_factory = factory;
}

PVGraph::PVGraph()
{
    // The standard factory lives only as long as this constructor; the elements it makes must not
    // refer back to it.
    PVGraphElementFactory defaults;
    PVGraphElementFactory& make = s_factory ? *s_factory : defaults;

    // The list order is the frame order of SetTime and EndFrame, and the
    // order in which the outputs are pulled.
    Append(m_mainOut = make.CreateMainOut());
    Append(m_background = make.CreateSource(kBackground));
    for (std::int32_t deck = 0; deck < 2; ++deck) {
        Append(m_sources[deck] = make.CreateSource(deck));
        Append(m_deckEffects[deck] = make.CreateEffect(deck));
        Append(m_blenders[deck] = make.CreateBlender(deck));
        Append(m_previews[deck] = make.CreatePreview());
    }
    Append(m_masterEffect = make.CreateMasterEffect());
    Append(m_finalEffect = make.CreateEffect(kFinalEffect));
    Append(m_switcher = make.CreateSwitcher());

    // Each call names the receiving input first and the feeding output second. An output may feed
    // several inputs: deck A's effect goes to its preview and to blender 0, the background to
    // blender 0 and to the switcher's black input.
    Pin::Connect(m_deckEffects[0]->GetInput(), m_sources[0]->GetOutput());
    Pin::Connect(m_previews[0]->GetInput(), m_deckEffects[0]->GetOutput());
    Pin::Connect(m_blenders[0]->GetOverInput(), m_deckEffects[0]->GetOutput());
    Pin::Connect(m_blenders[0]->GetUnderInput(), m_background->GetOutput());
    Pin::Connect(m_deckEffects[1]->GetInput(), m_sources[1]->GetOutput());
    Pin::Connect(m_previews[1]->GetInput(), m_deckEffects[1]->GetOutput());
    Pin::Connect(m_blenders[1]->GetUnderInput(), m_blenders[0]->GetOutput());
    Pin::Connect(m_blenders[1]->GetOverInput(), m_deckEffects[1]->GetOutput());
    Pin::Connect(m_masterEffect->GetInput(), m_blenders[1]->GetOutput());
    Pin::Connect(m_finalEffect->GetInput(), m_masterEffect->GetOutput());
    Pin::Connect(m_switcher->GetMixInput(), m_finalEffect->GetOutput());
    Pin::Connect(m_switcher->GetBlackInput(), m_background->GetOutput());
    Pin::Connect(m_mainOut->GetInput(), m_switcher->GetOutput());

    m_background->SetSegment(0.0f, 1.0f);
    // May be null when the control room has no such variable; SetBlenderPositions then uses 0.
    m_crossfader = ControlRoom::GetInstance()->FindVariable(MakeFourCC("MXAB"));
}

PVGraph::~PVGraph()
{
    // The queue does not own its events: those never applied go here.
    while (PVGraphEvent* event = m_events.GetFirst()) {
        m_events.Remove(event, false);
        delete event;
    }
}

// Takes ownership: the event is deleted once applied, or by the destructor if it never was, so the
// caller must not touch it afterwards.
void PVGraph::PostEvent(PVGraphEvent* event)
{
    // A null in the queue would read as its end and hold back every later event.
    if (event)
        m_events.Push(event);
}

VisualSource* PVGraph::GetDeckVisual(std::int32_t deck) const
{
    return deck == 0 || deck == 1 ? m_sources[deck]->GetVisual() : nullptr;
}

void PVGraph::WatchEffectHolds(std::uint32_t periodMs)
{
    // A period of 0 takes the watch away from both decks. The master and final effect are not
    // given it here, so the graph never has them measured.
    m_holdWatch.Enable(periodMs);
    for (PVFXElement* effect : m_deckEffects)
        effect->SetHoldWatch(periodMs > 0 ? &m_holdWatch : nullptr);
}

void PVGraph::ProcessFrame()
{
    // Only this thread takes events out, so the head read here is still the
    // head when it is unlinked; posters only append behind it.
    while (PVGraphEvent* head = m_events.GetFirst()) {
        m_events.Remove(head, false);
        // The event is owned from here on, so it is deleted even when applying it throws. It is
        // already unlinked, so the queue holds no pointer to it.
        const std::unique_ptr<PVGraphEvent> event(head);
        Apply(event.get());
    }
    // Must follow the events, which may load or empty a deck, and precede Run, which draws with
    // these positions.
    SetBlenderPositions();
    Run();
}

GPU::Texture2D* PVGraph::GetMainOutTexture()
{
    return m_mainOut->GetTexture();
}

GPU::Texture2D* PVGraph::GetPreviewTexture(std::int32_t deck)
{
    return IsDeck(deck) ? m_previews[deck]->GetTexture() : nullptr;
}

GPU::Picture PVGraph::GetMainOutPicture()
{
    return m_mainOut->GetInput()->GetPicture();
}

GPU::Picture PVGraph::GetPreviewPicture(std::int32_t deck)
{
    return IsDeck(deck) ? m_previews[deck]->GetInput()->GetPicture() : GPU::Picture();
}

double PVGraph::GetGraphTime() const
{
    return TimeService::GetInstance()->GetTime() - GetStartTime();
}

void PVGraph::Apply(PVGraphEvent* event)
{
    // The type alone decides the cast, so an event must carry the type that matches its class.
    // Unknown types change nothing, and ProcessFrame still deletes them.
    switch (event->GetType()) {
    case PVGraphEventUpdateCell: {
        auto* update = static_cast<UpdateCellEvent*>(event);
        TraceDebug(L"Update");
        ApplyCellUpdate(update->deck, update->cell, update->newVisual, update->newEffect, update->newParams,
                        update->changes);
        break;
    }
    case PVGraphEventReTriggerCell:
        TraceDebug(L"Retrig");
        RetriggerDeck(static_cast<ReTriggerCellEvent*>(event)->deck);
        break;
    case PVGraphEventUpdateMasterFX: {
        auto* master = static_cast<UpdateMasterFXEvent*>(event);
        SetMasterFX(master->effect, master->param1, master->param2);
        break;
    }
    case PVGraphEventUpdateFinalFx:
        SetFinalFX(static_cast<UpdateFinalFxEvent*>(event)->effect);
        break;
    case PVGraphEventUpdateBackground:
        m_background->SetVisual(static_cast<UpdateBackgroundEvent*>(event)->visual);
        break;
    case PVGraphEventStopDeck:
        TraceDebug(L"Stop");
        StopDeck(static_cast<StopDeckEvent*>(event)->deck);
        break;
    case PVGraphEventUpdateTransition: {
        auto* transition = static_cast<UpdateTransitionEvent*>(event);
        // Any number other than 0 means blender 1, so the index stays within the array.
        m_blenders[transition->blender != 0 ? 1 : 0]->SetTransition(transition->transition);
        break;
    }
    default:
        break;
    }
}

void PVGraph::ApplyCellUpdate(std::int32_t deck, const Pavo::Cell& cell, bool newVisual, bool newEffect,
                              bool newParams, CellParamsChange changes)
{
    // The deck indexes the element arrays: any other value addresses nothing.
    if (!IsDeck(deck))
        return;
    PVSourceElement* source = m_sources[deck];
    PVFXElement* effect = m_deckEffects[deck];
    const CellParams& params = cell.GetParams();
    VisualSource* visual = cell.GetVisual();

    // An empty cell counts as a still, which keeps the segment below from being changed for it.
    const VisualKind kind = visual ? visual->GetKind() : VisualKindStill;
    // The segment goes in before the visual, so that a visual set below finds its new range
    // already in the source.
    if (newParams && (changes & kChangeSegment) && (kind == VisualKindMovie || kind == VisualKindFlash))
        source->SetSegment(params.startFrame, params.endFrame);
    if (newVisual) {
        // A Flash movie shows its text from its first frame on.
        if (kind == VisualKindFlash)
            if (MoviePlayer* movie = PVSourceElement::AsMovie(visual))
                movie->SetText(params.text);
        source->SetVisual(visual);
    }
    if (newEffect) {
        // Must come before SetEffect, which clears the element's switched-off flag; afterwards the
        // graph could no longer learn that the old effect was switched off.
        NoteSwitchOffs();
        const std::uint64_t stamp = cell.GetEffectStamp();
        effect->Stop();
        // An effect whose stamp was noted is replaced by none, so the deck shows its picture
        // without it. The parameters are still written below and the knobs follow the cell.
        effect->SetEffect(IsSwitchedOff(stamp) ? nullptr : cell.GetEffect());
        // Kept even when the effect was refused, since NoteSwitchOffs needs the stamp that goes
        // with whatever the element holds.
        m_deckEffectStamps[deck] = stamp;
        effect->SetParams(params.fxParam1, params.fxParam2);
        effect->Start(GetGraphTime());
    }
    // Comes last so that the play mode and text reach the visual just set, not the one it
    // replaced.
    if (newParams)
        ApplyParamChanges(deck, cell, changes);
}

void PVGraph::ApplyParamChanges(std::int32_t deck, const Pavo::Cell& cell, CellParamsChange changes)
{
    PVSourceElement* source = m_sources[deck];
    PVFXElement* effect = m_deckEffects[deck];
    PVBlenderElement* blender = m_blenders[deck];
    const CellParams& params = cell.GetParams();

    // SetParams writes both values, so the unchanged one is read back from its variable. With both
    // flags set, going from 0.1 and 0.9 to 0.2 and 0.8 passes through 0.2 and 0.9.
    if (changes & kChangeFxParam1)
        effect->SetParams(params.fxParam1, effect->GetParam(1));
    if (changes & kChangeFxParam2)
        effect->SetParams(effect->GetParam(0), params.fxParam2);
    if (changes & kChangeBlendingMode)
        if (const std::optional<std::int32_t> mode = TransitionBlendModeOf(params.blendingMode))
            blender->SetBlendMode(*mode);
    // The mode goes to the visual the source holds now; a visual that is not a movie player is
    // passed over.
    if ((changes & kChangePlayMode) && IsPlayMode(params.playMode))
        if (MoviePlayer* movie = PVSourceElement::AsMovie(source->GetVisual()))
            movie->SetPlayMode(static_cast<PlayMode>(params.playMode));
    // The blender has the deck's number, and that deck is its over input, so the masking settings
    // key this deck's own picture.
    if ((changes & kChangeMaskingMode) && IsMaskMode(params.maskingMode))
        blender->SetMaskMode(params.maskingMode);
    if (changes & kChangeMaskWidth)
        blender->SetMaskWidth(params.maskWidth);
    if (changes & kChangeMaskCenter)
        blender->SetMaskCenter(params.maskCenter);
    if (changes & kChangeMaskSmooth)
        blender->SetMaskSmooth(params.maskSmooth);
    if (changes & kChangeText)
        source->SetText(params.text);
}

void PVGraph::RetriggerDeck(std::int32_t deck)
{
    if (IsDeck(deck))
        m_sources[deck]->Restart(GetGraphTime());
}

void PVGraph::SetMasterFX(Effect* effect, float param1, float param2)
{
    m_masterEffect->Stop();
    m_masterEffect->SetEffect(effect);
    // Without an effect the parameter variables keep their values, so the knobs do not move when
    // the master effect is taken off.
    if (effect)
        m_masterEffect->SetParams(param1, param2);
    m_masterEffect->Start(GetGraphTime());
}

void PVGraph::SetFinalFX(Effect* effect)
{
    m_finalEffect->Stop();
    m_finalEffect->SetEffect(effect);
    m_finalEffect->Start(GetGraphTime());
}

void PVGraph::StopDeck(std::int32_t deck)
{
    // Only the visual goes; the deck's effect and its parameters stay. SetBlenderPositions sees
    // the deck as empty in the same frame.
    if (IsDeck(deck))
        m_sources[deck]->SetVisual(nullptr);
}

void PVGraph::NoteSwitchOffs()
{
    // Looks at both decks, whichever is being updated, and adds a stamp only once. If deck A's
    // effect with stamp 7 was switched off, a cell with stamp 7 is then refused on deck B as well.
    for (std::int32_t deck = 0; deck < 2; ++deck)
        if (m_deckEffects[deck]->IsSwitchedOff() && !IsSwitchedOff(m_deckEffectStamps[deck]))
            m_switchedOff.push_back(m_deckEffectStamps[deck]);
}

bool PVGraph::IsSwitchedOff(std::uint64_t effectStamp) const
{
    return std::find(m_switchedOff.begin(), m_switchedOff.end(), effectStamp) != m_switchedOff.end();
}

void PVGraph::SetBlenderPositions()
{
    // A deck counts as filled when its source has a visual, whatever its effect does.
    const bool deckA = m_sources[0]->GetVisual() != nullptr;
    const bool deckB = m_sources[1]->GetVisual() != nullptr;
    const Preferences* preferences = Preferences::PeekInstance();
    const bool maskOnA = preferences && preferences->GetMaskOnA();
    // With both decks empty both blenders stand at 0, so the background
    // reaches the mix whatever the crossfader says.
    m_blenders[0]->SetPosition(deckB || maskOnA ? 1.0f : 0.0f);
    if (!deckA && !deckB) {
        m_blenders[1]->SetPosition(0.0f);
        // Replaces the 1 that the mask setting may have given blender 0 above.
        m_blenders[0]->SetPosition(0.0f);
    } else {
        m_blenders[1]->SetPosition(m_crossfader ? m_crossfader->GetValue() : 0.0f);
    }
}
