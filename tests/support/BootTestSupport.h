// What the boot application's window tests share: a temporary home folder
// (so the preferences and the log go to "$HOME/.config/Pavo"), a resource
// folder with a small layout and a generated splash picture, test devices in
// place of the machine's cameras and sound card, a boot application made by
// the test whose application object records Terminate and UninstallServices,
// and scripted message boxes. Each test ends with the exit handler, so that
// every service is taken down again.
#pragma once

#include "gpu/display/MonitorService.h"
#include "platform/d3d9/TestControls.h"
#include "tests/support/RecordingMainView.h"
#include "tests/support/ScopedTestApp.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPictures.h"
#include "tests/support/UiTestSupport.h"
#include "ui/shell/BootApp.h"

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The splash picture's colour.
constexpr PictureColour kSplashColour{200, 40, 10};

class RecordingApplication : public PVApplication {
public:
    using PVApplication::PVApplication;
    // Runs afterServices once the application's own services are installed.
    bool InstallServices() override
    {
        const bool installed = PVApplication::InstallServices();
        if (afterServices)
            afterServices();
        return installed;
    }
    void Terminate() override
    {
        steps.push_back("Terminate");
        PVApplication::Terminate();
    }
    void UninstallServices() override
    {
        steps.push_back("UninstallServices");
        PVApplication::UninstallServices();
    }
    std::vector<std::string> steps;
    std::function<void()> afterServices;
};

class TestBootApp : public BootApp {
public:
    // beforeApplication runs just before the application object is made,
    // afterServices once it has installed its services (to replace one).
    TestBootApp(BootOptions options, std::function<void()> beforeApplication,
                std::function<void()> afterServices = {})
        : BootApp(options), m_options(std::move(options)), m_before(std::move(beforeApplication)),
          m_afterServices(std::move(afterServices))
    {
    }
    RecordingApplication* application = nullptr;

protected:
    PVApplication* CreateApplication() override
    {
        if (m_before)
            m_before();
        application = new RecordingApplication(m_options.resourceFolder, m_options.views);
        application->afterServices = m_afterServices;
        ApplicationBase::Install(application);
        return application;
    }

private:
    BootOptions m_options;
    std::function<void()> m_before;
    std::function<void()> m_afterServices;
};

// A monitor service that cannot list the monitors.
class RefusingMonitors : public W32MonitorService {
public:
    bool ListMonitors() override { return false; }
};

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name)
    {
        if (const char* before = std::getenv(name))
            m_before = before;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_before)
            setenv(m_name.c_str(), m_before->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_before;
};

struct BootFixture : ::testing::Test {
    void SetUp() override
    {
        d3d9::test::ResetControls();
        std::filesystem::create_directories(HomeFolder());
        home.emplace("HOME", HomeFolder().c_str());
        std::filesystem::create_directories(ResourceFolder() + "/bitmaps/splash");
        ASSERT_TRUE(WritePicture(ResourceFolder() + "/bitmaps/splash/image.jpg", 400, 300, wxBITMAP_TYPE_JPEG,
                                 kSplashColour));
        WriteLayout();
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        frame = nullptr;
        PumpPending();
        if (app)
            (*app)->OnExit();
        app.reset();
        view.reset();
        scripted.reset();
        d3d9::test::ResetControls();
        // The folder goes with the fixture: a layout file left loaded would
        // make every later load complain that it cannot be opened.
        wxXmlResource::Get()->Unload(wxString::FromUTF8(ResourceFolder() + "/Pavo.xrc"));
    }

    std::string HomeFolder() const { return dir.File("home"); }
    std::string ResourceFolder() const { return dir.File("res"); }
    void WriteLayout()
    {
        std::ofstream(ResourceFolder() + "/Pavo.xrc")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<resource version=\"2.5.3.0\" xmlns=\"http://www.wxwidgets.org/wxxrc\">\n"
               "  <object class=\"wxPanel\" name=\"ID_TEST_PANEL\"/>\n"
               "</resource>\n";
    }
    // The boot application over the test's folders and a fake main window;
    // before runs just before the application object is made.
    TestBootApp& MakeApp(std::function<void()> before = {}, bool withView = true)
    {
        BootOptions options;
        options.logTarget = [] { return new wxLogStderr; };
        options.resourceFolder = wxString::FromUTF8(ResourceFolder()).ToStdWstring();
        if (withView)
            options.views = [this]() -> MainView* {
                frame = new wxFrame(nullptr, wxID_ANY, L"main", wxPoint(0, 0), wxSize(320, 240));
                view = std::make_unique<RecordingMainView>(frame);
                if (onView)
                    onView(*view);
                return view.get();
            };
        app.emplace(std::move(options), std::move(before));
        return **app;
    }
    ScriptedDialogs& Dialogs()
    {
        if (!scripted)
            scripted = std::make_unique<InstalledScriptedDialogs>();
        return **scripted;
    }

    TempDir dir;
    std::optional<ScopedEnvironment> home;
    ScopedEnvironment config{"XDG_CONFIG_HOME", nullptr};
    ScopedEnvironment cameras{"PAVO_CAMERAS", "none"};
    ScopedEnvironment audio{"PAVO_AUDIO_INPUT", "none"};
    std::unique_ptr<InstalledScriptedDialogs> scripted;
    std::optional<ScopedTestApp<TestBootApp>> app;
    std::function<void(RecordingMainView&)> onView;
    std::unique_ptr<RecordingMainView> view;
    wxFrame* frame = nullptr; // owned by wxWidgets
};
