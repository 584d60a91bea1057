// The preferences dialog loaded from the run folder's layout, over the
// services it reads: a preferences record with its file in a temporary
// "prefs" folder, fake monitors with display modes, the GPU level, a
// transition library of named transitions, and, on request, the controller
// on the MIDI loopback back end, found and set up as the start-up does.
#pragma once

#include "TestLayout.h"

#include "control/ControlRoom.h"
#include "control/midi/ControllerIdentity.h"
#include "control/midi/MidiInterfaceFinder.h"
#include "control/midi/MidiService.h"
#include "core/files/Path.h"
#include "core/text/StringService.h"
#include "core/files/SysFileSystem.h"
#include "core/files/VexWxResourcesService.h"
#include "core/files/WXWSysFileSystem.h"
#include "effects/transitions/TransitionLibrary.h"
#include "engine/Preferences.h"
#include "gpu/GPULevelService.h"
#include "platform/midi/LoopbackBackend.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeOutputMonitors.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/ScopedTrace.h"
#include "tests/support/RecordingTransition.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedModalHook.h"
#include "tests/support/TempDir.h"
#include "ui/PVApplication.h"
#include "ui/dialogs/PreferencesDialog.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A card that runs everything, or one without full blend support.
inline GPUCaps PreferencesTestCard(bool fullBlend)
{
    GPUCaps c;
    c.RenderTargetSupport = true;
    c.MultitextureUnits = 8;
    c.NpotTextureSupport = true;
    c.TextureSizeMax = 4096;
    c.BlendSubtractSupport = c.BlendMinMaxSupport = fullBlend;
    c.PixelShaderMajorVersion = c.VertexShaderMajorVersion = 3;
    return c;
}

// The controller answering the identity request with firmware 12.34, the
// MIDI service and the finder over it, and the control room set up with a
// mapping of the controller's class. Everything is taken down at the end.
class LoopbackController {
public:
    LoopbackController(const std::string& resourceFolder)
    {
        auto backend = std::make_unique<midi::LoopbackBackend>();
        loop = backend.get();
        EXPECT_TRUE(midi::InstallBackend(std::move(backend)));
        static constexpr std::uint8_t kFirmware[4] = {1, 2, 3, 4};
        loop->AddController("Stager", midi::LoopbackBackend::IdentityReply(controller::kMaker, controller::kFamily,
                                                                            kFirmware));
        MidiService::Install(new W32MidiService);
        midi::LoopbackBackend* ports = loop;
        MidiInterfaceFinder::Install(new W32MidiInterfaceFinder([ports](int) { ports->Drain(); }));
        std::ofstream(resourceFolder + "/mappings.xml")
            << "<?xml version=\"1.0\" ?>\n<Pavo_MAPPING>\n<IF CLASS=\"Dravon Stager\">"
               "<ITEM ID=\"MIX_AB\" TYPE=\"MULTI\"><CHANNEL ID=\"midi:0:0:cc:8\"/></ITEM></IF>\n</Pavo_MAPPING>\n";
        DeleteSingleton<ControlRoom>();
        EXPECT_TRUE(ControlRoom::GetInstance()->Setup());
        loop->Drain();
        EXPECT_NE(ControlRoom::GetInstance()->GetStager(), nullptr);
        loop->ClearSent();
    }
    ~LoopbackController()
    {
        ControlRoom::GetInstance()->Shutdown();
        DeleteSingleton<ControlRoom>();
        MidiInterfaceFinder::Uninstall();
        MidiService::Uninstall();
        EXPECT_TRUE(midi::InstallBackend(nullptr)) << "a port was left open";
    }
    LoopbackController(const LoopbackController&) = delete;
    LoopbackController& operator=(const LoopbackController&) = delete;

    // The display contrast messages sent since the set-up, as (value, stored).
    std::vector<std::pair<int, bool>> ContrastMessages() const
    {
        std::vector<std::pair<int, bool>> messages;
        for (const auto& m : loop->SentTo("Stager"))
            // F0, maker, 7F 20, 7A or 7B, 00 01, value, F7
            if (m.size() == 11 && (m[6] == 0x7A || m[6] == 0x7B) && m[7] == 0 && m[8] == 1)
                messages.push_back({m[9], m[6] == 0x7B});
        return messages;
    }

    midi::LoopbackBackend* loop = nullptr;
};

class PreferencesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        StringService::Install(new W32StringService);
        SysFileSystem::Install(new WXWSysFileSystem);
        std::filesystem::create_directories(dir.File("prefs"));
        std::filesystem::create_directories(dir.File("res"));
        Path::SetAlias(L"prefs", Wide(dir.File("prefs")));
        Path::SetAlias(L"res", Wide(dir.File("res")));
        VexWxResourcesService::Install();
        application = PVApplication::CreateInstance(Wide(dir.File("res")));
        DeleteSingleton<Preferences>();
        DeleteSingleton<GPULevelService>();
        GPULevelService::GetInstance()->ApplyCaps(PreferencesTestCard(true));
        SetTransitions({L"Fade", L"Add Fade", L"Circular Mask", L"Rectangular Mask", L"Vertical Mask"});
        ASSERT_TRUE(LoadTestLayout(LayoutFile()));
        frame = new wxFrame(nullptr, wxID_ANY, "Pavo test", wxPoint(0, 0), wxSize(200, 100));
    }
    void TearDown() override
    {
        controller.reset();
        frame->Destroy();
        wxXmlResource::Get()->Unload(wxString::FromUTF8(LayoutFile()));
        DeleteSingleton<TransitionLibrary>();
        DeleteSingleton<GPULevelService>();
        DeleteSingleton<Preferences>();
        ApplicationBase::Uninstall();
        VexResourcesService::Uninstall();
        SysFileSystem::Uninstall();
        StringService::Uninstall();
    }

    static std::string LayoutFile() { return std::string(PAVO_RUN_FOLDER) + "/Pavo.xrc"; }
    std::string PrefsFile() const { return dir.File("prefs/Pavo_preferences.xml"); }
    // The file's text (UTF-16LE after its byte-order mark), empty when missing.
    std::wstring PrefsText() const
    {
        const Bytes bytes = ReadBytes(PrefsFile());
        std::wstring text;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(wchar_t(bytes[i] | bytes[i + 1] << 8));
        return text;
    }

    void SetTransitions(std::initializer_list<const wchar_t*> names)
    {
        DeleteSingleton<TransitionLibrary>();
        for (const wchar_t* name : names)
            EXPECT_TRUE(TransitionLibrary::GetInstance()->AddTransition(new RecordingTransition(name)));
    }
    void ConnectController() { controller.emplace(dir.File("res")); }

    // Loads a fresh dialog from the layout; null when the layout lacks it.
    std::unique_ptr<PreferencesDialog> LoadDialog()
    {
        auto dialog = std::make_unique<PreferencesDialog>();
        if (!wxXmlResource::Get()->LoadDialog(dialog.get(), frame, "ID_PREFERENCES"))
            return nullptr;
        return dialog;
    }

    template <class T> static T* Control(wxWindow& dialog, const char* id)
    {
        T* control = wxDynamicCast(dialog.FindWindow(XRCID(id)), T);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    // Sends the event as the control itself would, to its own handler first.
    static void Send(wxWindow* control, wxEvent& event)
    {
        event.SetId(control->GetId());
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    }
    static void Click(wxWindow* button)
    {
        wxCommandEvent click(wxEVT_BUTTON);
        Send(button, click);
    }
    static void Tick(wxCheckBox* box, bool ticked)
    {
        box->SetValue(ticked);
        wxCommandEvent event(wxEVT_CHECKBOX);
        event.SetInt(ticked ? 1 : 0);
        Send(box, event);
    }
    static void Choose(wxChoice* choice, int index)
    {
        choice->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE);
        event.SetInt(index);
        event.SetString(choice->GetString(index));
        Send(choice, event);
    }
    static void Move(wxSlider* slider, int value, wxEventType type = wxEVT_SCROLL_THUMBTRACK)
    {
        slider->SetValue(value);
        wxScrollEvent event(type, slider->GetId(), slider->GetValue(), wxHORIZONTAL);
        Send(slider, event);
    }

    TempDir dir;
    ScopedTrace<> trace;
    PVApplication* application = nullptr;
    wxFrame* frame = nullptr;
    std::optional<LoopbackController> controller;
};
