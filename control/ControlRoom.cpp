#include "control/ControlRoom.h"

#include "control/ControlVariable.h"
#include "control/MixChannel.h"
#include "control/MultiChannelAdapter.h"

ControlRoom::~ControlRoom()
{
    // Observers first: the variables and the crossfader watch mapped
    // channels, some of which are extra channels deleted below.
    DeleteStandardVariables();
    ClearMappings();
}

Channel* ControlRoom::FindChannel(const std::wstring& name)
{
    IteratorPtr<ChannelMapping> it(m_mappings.CreateIterator());
    for (it->First(); !it->IsDone(); it->Next())
        if (it->Current()->name == name)
            return it->Current()->channel;
    return nullptr;
}

void ControlRoom::AddMapping(const std::wstring& name, Channel* channel)
{
    m_mappings.Append(new ChannelMapping{name, channel});
}

void ControlRoom::AddExtraChannel(Channel* channel)
{
    m_extraChannels.Append(channel);
}

void ControlRoom::ClearMappings()
{
    m_mappings.Clear(false);
    m_extraChannels.Clear(false);
}

void ControlRoom::CreateStandardVariables()
{
    Append(new ControlVariable(L"FXA_CC_1", MakeFourCC("FXA1")));
    Append(new ControlVariable(L"FXA_CC_2", MakeFourCC("FXA2")));
    Append(new ControlVariable(L"FXB_CC_1", MakeFourCC("FXB1")));
    Append(new ControlVariable(L"FXB_CC_2", MakeFourCC("FXB2")));
    Append(new ControlVariable(L"FXM_CC_1", MakeFourCC("FXM1")));
    Append(new ControlVariable(L"FXM_CC_2", MakeFourCC("FXM2")));
    Append(new ControlVariable(L"FXM_MIX", MakeFourCC("FXMM")));
    Append(new ControlVariable(L"FXF_CC_1", MakeFourCC("FXF1")));
    Append(new ControlVariable(L"FXF_CC_2", MakeFourCC("FXF2")));
    Append(new SpeedControlVariable(L"SPEED_A", MakeFourCC("SPDA")));
    Append(new SpeedControlVariable(L"SPEED_B", MakeFourCC("SPDB")));
    Append(new ControlVariable(L"SCRATCH_A", MakeFourCC("SCHA")));
    Append(new ControlVariable(L"SCRATCH_B", MakeFourCC("SCHB")));
    m_jogA = new JogVariable(L"JOG_A", MakeFourCC("JOGA"));
    Append(m_jogA);
    m_jogB = new JogVariable(L"JOG_B", MakeFourCC("JOGB"));
    Append(m_jogB);

    // The crossfader: the variable first binds to a mapping "MIX_AB" if the
    // file has one, then to the adapter that joins the mix channel and the
    // on-screen slider.
    auto* mix = new ControlVariable(L"MIX_AB", MakeFourCC("MXAB"));
    m_crossfaderAdapter = new MultiChannelAdapter(L"MultiAdapterAB", false);
    m_crossfader = new MixChannel;
    m_crossfaderAdapter->AddChannel(m_crossfader);
    if (Channel* slider = FindChannel(L"BLEND_UI"))
        m_crossfaderAdapter->AddChannel(slider);
    mix->Bind(m_crossfaderAdapter);
    Append(mix);
    mix->SetValue(0.5f);

    auto* background = new ControlVariable(L"MIX_ABG", MakeFourCC("MXAG"));
    Append(background);
    background->SetValue(1.0f);
}

void ControlRoom::DeleteStandardVariables()
{
    Clear(false);
    m_jogA = nullptr;
    m_jogB = nullptr;
    delete m_crossfaderAdapter;
    m_crossfaderAdapter = nullptr;
    delete m_crossfader;
    m_crossfader = nullptr;
}
