// Shared by the resources tests: ZIP archives written by the test, small
// pictures, and the services a resource needs.
#pragma once

#include "tests/support/FileTestSupport.h"

#include "core/files/Path.h"
#include "core/files/VexWxResourcesService.h"
#include "tests/support/ZipWriter.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <string>
#include <vector>

inline Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A PNG picture of the given size, one colour.
inline Bytes PngBytes(int width, int height)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 200, 40, 10);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    Bytes bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// The file services, the alias "res" on the test's folder and an installed
// resources service without archives.
struct ResourcesTest : FileServicesTest {
    void SetUp() override
    {
        FileServicesTest::SetUp();
        Path::SetAlias(L"res", Wide(dir.Path()));
        Path::SetAlias(L"bitmap", L"res:bitmaps");
        resources = VexWxResourcesService::Install();
    }
    void TearDown() override
    {
        VexResourcesService::Uninstall();
        FileServicesTest::TearDown();
    }
    // Registers an archive of the test's folder, written from the items.
    void AddArchive(const std::string& name, const std::vector<ZipItem>& items)
    {
        WriteZip(dir.File(name), items);
        resources->AddArchive(Path(dir.WideFile(name)));
    }

    VexWxResourcesService* resources = nullptr;
};
