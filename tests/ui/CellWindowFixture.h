// What the cell widgets' window tests share: the application object over a
// recording main view and scripted dialogs (PVApplicationFixture), a blitter
// for thumbnails, a frame holding the cells, pictures for the edit mark and
// the effects' icon, and helpers that build drop records and deliver them.
#pragma once

#include "PVApplicationFixture.h"

#include "core/pixels/BlitterService.h"
#include "core/Memory.h"
#include "core/pixels/PixelBuffer.h"
#include "core/pixels/W32BlitterService.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/VexDropRecords.h"
#include "ui/InformationManager.h"
#include "ui/cells/VexCell.h"
#include "ui/cells/VexCellGesture.h"
#include "ui/VexDragObject.h"
#include "ui/VexDropTarget.h"

#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

constexpr unsigned long kThumbnailColour = 0x2050C0;
constexpr unsigned long kEditMarkColour = 0x10E040;
constexpr unsigned long kIconColour = 0xF0C000;

struct CellWindowFixture : PVApplicationFixture {
    void SetUp() override
    {
        PVApplicationFixture::SetUp();
        Memory::Install(new WXWMemory);
        BlitterService::Install(new W32BlitterService);
        DeleteSingleton<InformationManager>();
        DeleteSingleton<VexCellGesture>();
        DeleteSingleton<BitmapResourceService>();
        frame = new wxFrame(nullptr, wxID_ANY, "cells", wxPoint(0, 0), wxSize(320, 200));
        thumbnail.reset(PixelBuffer::Create(16, 12, PixelKindBgra32, true));
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                std::uint8_t* p = thumbnail->GetData() + y * thumbnail->GetBytesPerRow() + x * 4;
                p[0] = kThumbnailColour & 0xFF;
                p[1] = kThumbnailColour >> 8 & 0xFF;
                p[2] = kThumbnailColour >> 16;
                p[3] = 255;
            }
    }
    void TearDown() override
    {
        SetVexDragHook(nullptr);
        frame->Destroy();
        PumpPending();
        DeleteSingleton<VexCellGesture>();
        DeleteSingleton<InformationManager>();
        DeleteSingleton<BitmapResourceService>();
        BlitterService::Uninstall();
        // Its pixels go back to the memory service, which goes next.
        thumbnail.reset();
        Memory::Uninstall();
        PVApplicationFixture::TearDown();
    }

    // A 60 x 45 cell of the deck showing cell index of the bank its deck shows.
    VexCell* MakeCell(int deck, int index, wxPoint at = wxPoint(0, 0))
    {
        auto* cell = new VexCell;
        cell->Create(frame, wxID_ANY, wxNullBitmap, at, wxSize(60, 45));
        cell->SetForegroundColour(*wxBLACK);
        cell->SetBackgroundColour(*wxWHITE);
        cell->SetDeck(deck);
        cell->SetCell(ShownCell(deck, index));
        return cell;
    }
    // Gives the cell a visual from a new picture file, with the fixture's thumbnail.
    FakeVisualSource* FillVisual(VexCell* cell, const std::string& picture)
    {
        EXPECT_TRUE(app->SetCellVisual(cell->GetCell(), Picture(picture).c_str()));
        auto* visual = dynamic_cast<FakeVisualSource*>(cell->GetCell()->GetVisual());
        if (visual)
            visual->thumbnail = thumbnail.get();
        return visual;
    }
    // The edit mark and the effects' small icon as 12 x 12 pictures of their own colours.
    void AddSkinPictures()
    {
        ASSERT_TRUE(skin.AddPicture("skin/celledit.png", 12, 12, Colour(kEditMarkColour)));
        std::filesystem::create_directories(dir.File("res/bitmaps/effects"));
        ASSERT_TRUE(WritePicture(dir.File("res/bitmaps/effects/effect_small.png"), 12, 12, wxBITMAP_TYPE_PNG,
                                 Colour(kIconColour)));
    }
    static PictureColour Colour(unsigned long rgb)
    {
        return {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)};
    }
    static wxImage Drawn(VexCell* cell)
    {
        const wxSize size = cell->GetClientSize();
        return PaintIntoMemory(size.x, size.y, [&](wxDC& dc) { cell->Draw(dc); }, *wxWHITE);
    }

    // Drops a "VexData" record on the window through its own drop target.
    static void DropRecord(VexDropWindow* window, std::int32_t kind, const std::wstring& text, std::uint32_t token = 0)
    {
        DropVexRecord(window, kind, text, token);
    }
    // Drops the shell's list (GTK's URI list) of the files.
    static void DropFiles(VexDropWindow* window, const std::vector<std::wstring>& files)
    {
        DropShellFiles(window, files);
    }
    static void Deliver(VexDropWindow* window, const wxDataFormat& format, const std::vector<std::uint8_t>& bytes)
    {
        DeliverDrop(window, format, bytes);
    }

    SkinFolder skin;
    wxFrame* frame = nullptr;
    std::unique_ptr<PixelBuffer> thumbnail;
};
