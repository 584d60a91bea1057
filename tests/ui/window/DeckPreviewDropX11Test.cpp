// Drops on the three previews: the master preview takes the background and
// the master effect, a deck's preview the cell its deck plays.
#include "tests/ui/CellWindowFixture.h"

#include "ui/window/VexDeckPreview.h"

#include <wx/xrc/xmlres.h>

namespace {

struct PreviewDrops : CellWindowFixture {
    // The previews differ only in the id given here, so the id alone decides where a drop goes.
    // The frame is the parent and destroys the preview with itself, so no test deletes one.
    VexDeckPreview* MakePreview(const char* id)
    {
        auto* preview = new VexDeckPreview;
        preview->Create(frame, XRCID(id), wxNullBitmap, wxPoint(0, 0), wxSize(64, 48));
        return preview;
    }
};

} // namespace

TEST_F(PreviewDrops, TheMasterPreviewTakesTheBackgroundAndTheMasterEffect)
{
    VexDeckPreview* master = MakePreview("ID_PREVIEW");
    const std::wstring first = Picture("first.jpg");
    // Three files dropped at once leave the first as the background, not the last.
    CellWindowFixture::DropFiles(master, {first, Picture("second.jpg"), Picture("third.jpg")});
    ASSERT_NE(engine->GetBackground(), nullptr);
    EXPECT_EQ(engine->GetBackground()->GetPath().GetFullPath(), first);

    const std::wstring other = Picture("other.jpg");
    CellWindowFixture::DropRecord(master, kVexDataVisual, other);
    EXPECT_EQ(engine->GetBackground()->GetPath().GetFullPath(), other);

    // The record carries only the effect's name; the check compares pointers, so the name has to
    // lead to the fixture's own effect object.
    CellWindowFixture::DropRecord(master, kVexDataEffect, L"Wobble");
    EXPECT_EQ(engine->GetMasterFX(), effect);
    EXPECT_EQ(ShownCell(0, 0)->GetVisual(), nullptr) << "no cell takes the master's drops";
}

TEST_F(PreviewDrops, ADecksPreviewFeedsTheCellItsDeckPlaysAndNothingWhileItPlaysNone)
{
    VexDeckPreview* deckA = MakePreview("ID_DECKA_PREVIEW");
    VexDeckPreview* deckB = MakePreview("ID_DECKB_PREVIEW");
    Pavo::Cell* playing = ShownCell(1, 4);
    // Only deck 1 gets a cell to play, so deck 0 is still idle when the drops on its preview
    // follow.
    app->TriggerCell(1, playing);

    CellWindowFixture::DropRecord(deckA, kVexDataVisual, Picture("a.jpg"));
    CellWindowFixture::DropRecord(deckA, kVexDataEffect, L"Wobble");
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(ShownCell(0, i)->GetVisual(), nullptr) << i;
        EXPECT_EQ(ShownCell(0, i)->GetEffect(), nullptr) << i;
    }
    // A drop on the idle deck's preview must not fall through to the master's background either.
    EXPECT_EQ(engine->GetBackground(), nullptr);

    const std::wstring path = Picture("b.jpg");
    CellWindowFixture::DropRecord(deckB, kVexDataVisual, path);
    ASSERT_NE(playing->GetVisual(), nullptr);
    EXPECT_EQ(playing->GetVisual()->GetPath().GetFullPath(), path);
    CellWindowFixture::DropRecord(deckB, kVexDataEffect, L"Wobble");
    EXPECT_EQ(playing->GetEffect(), effect);
    const std::wstring first = Picture("first.jpg");
    // The cell already holds b.jpg, so this also shows that a drop replaces a visual.
    CellWindowFixture::DropFiles(deckB, {first, Picture("second.jpg")});
    EXPECT_EQ(playing->GetVisual()->GetPath().GetFullPath(), first);
    // Checked last, so it covers the idle deck's ignored drops too: they raise no message.
    EXPECT_TRUE(dialogs->GetShown().empty());
}
