// The skinned controls drawn into a memory picture, their toggle and channel
// rules, the splitter's sash, numbered picture sequences and skins that are
// missing or damaged.
#include "tests/ui/SkinFixture.h"

#include "tests/support/ResourceTestSupport.h"

#include "core/pixels/PixelBuffer.h"
#include "ui/BitmapSequence.h"
#include "ui/window/PVSplitterWindow.h"
#include "ui/controls/VexStaticBitmap.h"
#include "ui/controls/VexToggleButton.h"

#include <wx/tglbtn.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

constexpr unsigned long kWhite = 0xFFFFFF;

// A toggle that counts its repaint requests.
class CountingToggle : public VexToggleButton {
public:
    // Counts the request and passes it on, so the toggle still repaints as usual.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override
    {
        ++refreshes;
        VexToggleButton::Refresh(eraseBackground, rect);
    }
    int refreshes = 0;
};

struct SkinnedControls : SkinFixture {
    // A toggle of 40 x 20 in the frame, skinned as "latch" with topic 2.
    template <class Toggle = VexToggleButton> Toggle* MakeToggle()
    {
        // The frame becomes the parent in Create and deletes the toggle with itself, so tests need
        // not free it.
        auto* toggle = new Toggle;
        toggle->Create(frame, wxID_ANY, wxNullBitmap, wxPoint(0, 0), wxSize(40, 20));
        toggle->LoadSkin(Path(L"bitmap:buttons/", true), L"latch", 2);
        return toggle;
    }
    // What the control draws over white.
    static wxImage Drawn(VexControl* control)
    {
        const wxSize size = control->GetClientSize();
        // Starts from a white picture, so a pixel that is still white was not painted by the
        // control.
        return PaintIntoMemory(size.x, size.y, [&](wxDC& dc) { control->Draw(dc); }, *wxWHITE);
    }
    // Counts the toggle command events that reach the frame.
    void CountToggleEvents()
    {
        // Bound to the frame and not to the toggle, so an event counts only if it travels up from
        // the control to its parent.
        frame->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& event) {
            ++toggleEvents;
            lastId = event.GetId();
            lastInt = event.GetInt();
            lastObject = event.GetEventObject();
        });
    }
    static void Press(wxWindow* window)
    {
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(window);
        // Goes straight to the window's handlers, past the toolkit, so even a disabled window
        // receives the press and must refuse it itself.
        window->HandleWindowEvent(press);
    }

    int toggleEvents = 0;
    int lastId = 0;
    // Starts at -1, a value that neither state sends, so 0 can only come from an event that
    // switched the toggle off.
    int lastInt = -1;
    wxObject* lastObject = nullptr;
};

TEST_F(SkinnedControls, APictureWithoutBitmapIsItsBackgroundInAFrameOfItsForeground)
{
    auto* picture = new VexStaticBitmap;
    picture->Create(frame, wxID_ANY, wxNullBitmap, wxPoint(0, 0), wxSize(20, 10));
    picture->SetBackgroundColour(wxColour(0x33, 0x66, 0xCC));
    picture->SetForegroundColour(wxColour(0xFF, 0xEE, 0x00));
    ASSERT_EQ(picture->GetClientSize(), wxSize(20, 10));

    const wxImage drawn = Drawn(picture);
    // The corners and two points on the edges of a 20 x 10 picture. Further down (1, 1) and (18,
    // 8) already show the background, so the frame is exactly one pixel wide.
    for (auto [x, y] : {std::pair{0, 0}, {19, 0}, {0, 9}, {19, 9}, {10, 0}, {0, 5}})
        EXPECT_EQ(ImagePixel(drawn, x, y), 0xFFEE00ul) << x << "," << y;
    for (auto [x, y] : {std::pair{1, 1}, {10, 5}, {18, 8}})
        EXPECT_EQ(ImagePixel(drawn, x, y), 0x3366CCul) << x << "," << y;
}

TEST_F(SkinnedControls, APictureIsScaledToTheControlAndItsBitmapDeletedByTheNextOne)
{
    // 640 x 480: red on the left half, blue on the right.
    std::unique_ptr<PixelBuffer> thumbnail(PixelBuffer::Create(640, 480, PixelKindBgra32, true));
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // Rows are stepped by the buffer's own row length, which may be more than width times
            // 4. The bytes of a pixel lie in the order blue, green, red, alpha, so p[2] = 255
            // makes the left half red.
            std::uint8_t* p = thumbnail->GetData() + y * thumbnail->GetBytesPerRow() + x * 4;
            p[0] = x < 320 ? 0 : 255;
            p[1] = 0;
            p[2] = x < 320 ? 255 : 0;
            p[3] = 255;
        }
    auto* picture = new VexStaticBitmap;
    picture->Create(frame, wxID_ANY, wxNullBitmap, wxPoint(0, 0), wxSize(100, 75));
    picture->SetForegroundColour(*wxBLACK);
    picture->SetPicture(thumbnail.get());
    ASSERT_NE(picture->GetBitmap(), nullptr);
    EXPECT_EQ(picture->GetBitmap()->GetSize(), wxSize(100, 75));

    const wxImage drawn = Drawn(picture);
    // Scaling 640 to 100 divides by 6.4, so the colour edge at 320 falls on column 50. Columns 48
    // and 52 lie on either side of it, with room for a blend at the edge itself.
    EXPECT_EQ(ImagePixel(drawn, 25, 37), 0xFF0000ul);
    EXPECT_EQ(ImagePixel(drawn, 48, 73), 0xFF0000ul);
    EXPECT_EQ(ImagePixel(drawn, 52, 1), 0x0000FFul);
    EXPECT_EQ(ImagePixel(drawn, 98, 37), 0x0000FFul);
    EXPECT_EQ(ImagePixel(drawn, 0, 37), 0x000000ul) << "the frame over the picture's edge";
    EXPECT_EQ(ImagePixel(drawn, 99, 74), 0x000000ul);

    // A copy shares the owned bitmap's data: once the control deletes its
    // bitmap, the copy is the data's only holder.
    const wxBitmap witness = *picture->GetBitmap();
    // Two holders: the control's bitmap and this copy. The count falls to 1 below only if the
    // control really deletes its bitmap.
    ASSERT_EQ(witness.GetRefData()->GetRefCount(), 2);
    wxBitmap trash(100, 75, 24);
    picture->SetBitmap(&trash);
    EXPECT_EQ(witness.GetRefData()->GetRefCount(), 1);
    EXPECT_EQ(picture->GetBitmap(), &trash);

    // Also makes the control forget the local bitmap before that goes out of scope.
    picture->SetPicture(nullptr);
    EXPECT_EQ(picture->GetBitmap(), nullptr);
    EXPECT_TRUE(trash.IsOk()) << "a bitmap given by SetBitmap is not the control's";
}

TEST_F(SkinnedControls, APictureOnAControlWithoutAreaKeepsNoBitmap)
{
    std::unique_ptr<PixelBuffer> thumbnail(PixelBuffer::Create(8, 6, PixelKindBgra32, true));
    auto* picture = new VexStaticBitmap;
    picture->Create(frame, wxID_ANY, wxNullBitmap, wxPoint(0, 0), wxSize(0, 0));
    picture->SetSize(0, 0);
    // The product is 0 as soon as either side is 0, which is enough to leave nothing to scale the
    // picture to.
    ASSERT_EQ(picture->GetClientSize().x * picture->GetClientSize().y, 0);
    picture->SetPicture(thumbnail.get());
    EXPECT_EQ(picture->GetBitmap(), nullptr);
}

TEST_F(SkinnedControls, AToggleShowsItsStateAndItsOwnDisabledLook)
{
    AddTogglePictures(40, 20);
    CountingToggle* toggle = MakeToggle<CountingToggle>();
    EXPECT_EQ(ImagePixel(Drawn(toggle), 20, 10), kOffColour);
    toggle->SetState(true);
    EXPECT_EQ(ImagePixel(Drawn(toggle), 20, 10), kOnColour);

    // Disabling the frame also makes its children count as disabled in wxWidgets. The toggle must
    // go by its own setting here, or the whole window would change its look.
    frame->Enable(false); // as while a project loads
    EXPECT_EQ(ImagePixel(Drawn(toggle), 20, 10), kOnColour) << "a disabled window above keeps the look";
    frame->Enable(true);

    // Set back to 0 because loading the skin and changing the state may have asked for repaints
    // already.
    toggle->refreshes = 0;
    toggle->Enable(false);
    EXPECT_EQ(toggle->refreshes, 1) << "the disabled look shows at once";
    EXPECT_EQ(ImagePixel(Drawn(toggle), 20, 10), kDisabledColour);
    toggle->Enable(true);
    // The state outlives the disabled look: the toggle comes back on, checked this time in its
    // last corner pixel.
    EXPECT_EQ(ImagePixel(Drawn(toggle), 39, 19), kOnColour);
}

TEST_F(SkinnedControls, SettingTheCurrentStateNeitherRepaintsNorMarks)
{
    AddTogglePictures(40, 20);
    CountingToggle* toggle = MakeToggle<CountingToggle>();
    toggle->refreshes = 0;
    // The toggle is off from the start, so this call changes nothing and must cost nothing.
    toggle->SetState(false);
    EXPECT_EQ(toggle->refreshes, 0);
    EXPECT_FALSE(toggle->HasChanged());

    toggle->SetState(true);
    EXPECT_EQ(toggle->refreshes, 1);
    EXPECT_TRUE(toggle->HasChanged());
    EXPECT_EQ(toggle->GetValue(), 1.0f);
}

TEST_F(SkinnedControls, TheChannelValueTurnsTheToggleOnAboveOneHalf)
{
    AddTogglePictures(40, 20);
    CountingToggle* toggle = MakeToggle<CountingToggle>();
    const struct {
        float value;
        bool mark;
        bool on;
    } cases[] = {{0.51f, false, true}, {0.5f, true, false}, {1.0f, false, true}, {1.0f, true, true}, {0.0f, false, false}};
    for (const auto& c : cases) {
        toggle->refreshes = 0;
        toggle->Notify(); // clears the mark
        toggle->SetValue(c.value, c.mark);
        EXPECT_EQ(toggle->GetState(), c.on) << c.value;
        EXPECT_EQ(toggle->GetValue(), c.on ? 1.0f : 0.0f) << c.value;
        EXPECT_EQ(toggle->HasChanged(), c.mark) << c.value << ": marked when asked, even for the same state";
        EXPECT_EQ(toggle->refreshes, 1) << c.value;
    }
}

TEST_F(SkinnedControls, APressFlipsTheToggleAndSendsItsCommandUpToTheFrame)
{
    AddTogglePictures(40, 20);
    VexToggleButton* toggle = MakeToggle();
    CountToggleEvents();

    Press(toggle);
    EXPECT_TRUE(toggle->GetState());
    EXPECT_TRUE(toggle->HasChanged());
    ASSERT_EQ(toggleEvents, 1);
    EXPECT_EQ(lastId, toggle->GetId());
    EXPECT_EQ(lastInt, 1);
    EXPECT_EQ(lastObject, toggle);

    // The second press shows that the event carries the new state each time: 1 when switched on, 0
    // when switched off.
    Press(toggle);
    EXPECT_FALSE(toggle->GetState());
    EXPECT_EQ(lastInt, 0);
}

TEST_F(SkinnedControls, APressOnADisabledToggleChangesAndSendsNothing)
{
    AddTogglePictures(40, 20);
    VexToggleButton* toggle = MakeToggle();
    CountToggleEvents();
    // Both ways of being disabled block the press: the toggle itself and the frame above it. This
    // differs from the look, which follows only the toggle's own setting.
    for (wxWindow* disabled : {static_cast<wxWindow*>(toggle), static_cast<wxWindow*>(frame)}) {
        disabled->Enable(false);
        Press(toggle);
        EXPECT_FALSE(toggle->GetState());
        EXPECT_FALSE(toggle->HasChanged());
        EXPECT_EQ(toggleEvents, 0);
        disabled->Enable(true);
    }
}

TEST_F(SkinnedControls, AToggleLeavesItsControllerSourceWhenDestroyed)
{
    UIControllerSource first;
    UIControllerSource second;
    VexToggleButton* toggle = MakeToggle();
    // The name is set through Channel explicitly, because the control is a window too and windows
    // have a SetName of their own.
    toggle->Channel::SetName(L"ID_DECKA_SYNC");
    toggle->AppendTo(&first);
    toggle->AppendTo(&second);
    EXPECT_EQ(first.GetChannel(L"ID_DECKA_SYNC"), nullptr) << "appending elsewhere leaves the first source";
    EXPECT_EQ(second.GetChannel(L"ID_DECKA_SYNC"), static_cast<Channel*>(toggle));

    // Deleted directly, which takes it out of its parent window and out of the source that still
    // lists it.
    delete toggle;
    EXPECT_EQ(second.GetChannel(L"ID_DECKA_SYNC"), nullptr);
    EXPECT_EQ(second.GetCount(), 0);
    // Walks the source once more after the deletion; a pointer left in it would be used here.
    second.Update(0);
}

TEST_F(SkinnedControls, MissingOrDamagedSkinsDrawNothingAndTheToggleStillWorks)
{
    ASSERT_TRUE(skin.AddPicture("buttons/half-off.jpg", 40, 20, Colour(kOffColour)));
    WriteBytes(skin.File("buttons/broken-on.jpg"), TextBytes("no picture in here"));
    WriteBytes(skin.File("buttons/broken-off.jpg"), TextBytes("nor here"));
    struct {
        const wchar_t* folder;
        // Three kinds of failure: a folder that does not exist, a skin with only its off picture,
        // and a skin whose two files cannot be decoded.
        const wchar_t* name;
    } const cases[] = {{L"bitmap:nowhere/", L"latch"}, {L"bitmap:buttons/", L"half"}, {L"bitmap:buttons/", L"broken"}};
    CountToggleEvents();
    for (const auto& c : cases) {
        auto* toggle = new VexToggleButton;
        toggle->Create(frame, wxID_ANY, wxNullBitmap, wxPoint(0, 0), wxSize(40, 20));
        toggle->LoadSkin(Path(c.folder, true), c.name, 2);
        const wxImage drawn = Drawn(toggle);
        EXPECT_EQ(ImagePixel(drawn, 20, 10), kWhite) << c.name << ": nothing drawn, not even the off picture";
        toggle->Enable(false);
        EXPECT_EQ(ImagePixel(Drawn(toggle), 20, 10), kWhite) << c.name << ": no disabled picture either";
        toggle->Enable(true);

        Press(toggle);
        EXPECT_EQ(toggle->GetValue(), 1.0f) << c.name;
        // 0.2 is not above one half, so the toggle goes off again without any picture to show it.
        toggle->SetValue(0.2f, true);
        EXPECT_EQ(toggle->GetValue(), 0.0f) << c.name;
        toggle->Destroy();
    }
    // One event for each of the three presses. Switching off through SetValue sends none.
    EXPECT_EQ(toggleEvents, 3);

    BitmapSequence wheel;
    wheel.Load(Path(L"bitmap:wheel/", true), L"", 18, BitmapSequence::kPng);
    // The whole log is compared, so the toggles' failed skins above must not have written a line
    // either.
    EXPECT_EQ(trace->Lines(), std::vector<std::wstring>{L"failed to find directory " +
                                                        wxString::FromUTF8(skin.File("wheel/")).ToStdWstring()})
        << "only the sequence's folder reaches the log";
}

TEST_F(SkinnedControls, ASequenceNumbersItsFilesFromOneAndLeavesMissingOnesEmpty)
{
    // Widths tell the files apart: led_n is n + 10 pixels wide.
    std::filesystem::create_directories(skin.File("banks"));
    // Files 0 and 11 lie just outside the ten that are loaded. If the count began at 0, the first
    // slot would hold a picture 10 pixels wide instead of 11.
    for (int n = 0; n <= 11; ++n)
        if (n != 4) {
            ASSERT_TRUE(WritePicture(skin.File("banks/led_" + std::to_string(n) + ".jpg"), n + 10, 3, wxBITMAP_TYPE_JPEG));
        }
    // Overwrites a good picture, so slot 6 stands for a damaged file, as slot 3 does for a missing
    // one.
    WriteBytes(skin.File("banks/led_7.jpg"), TextBytes("damaged"));

    BitmapSequence leds;
    // Loading succeeds in spite of the two gaps, and the count stays 10. Callers must therefore
    // expect a null frame in any slot.
    ASSERT_TRUE(leds.Load(Path(L"bitmap:banks/", true), L"led_", 10, BitmapSequence::kJpeg));
    ASSERT_EQ(leds.GetCount(), 10);
    for (int index = 0; index < 10; ++index) {
        const int n = index + 1;
        if (n == 4 || n == 7) {
            EXPECT_EQ(leds.GetFrame(index), nullptr) << "led_" << n;
            continue;
        }
        ASSERT_NE(leds.GetFrame(index), nullptr) << "led_" << n;
        EXPECT_EQ(leds.GetFrame(index)->GetWidth(), n + 10) << "slot " << index << " is led_" << n;
    }
    EXPECT_TRUE(trace->Lines().empty());

    // The frames are the bitmap cache's: a second sequence shares them.
    BitmapSequence again;
    again.Load(Path(L"bitmap:banks/", true), L"led_", 10, BitmapSequence::kJpeg);
    // The same pointer, not just an equal picture.
    EXPECT_EQ(again.GetFrame(0), leds.GetFrame(0));
}

TEST_F(SkinnedControls, TheSashIsAFourPixelBandInTheSplittersBackground)
{
    auto* splitter = new PVSplitterWindow;
    splitter->Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(640, 100));
    splitter->SetBackgroundColour(wxColour(0x20, 0x40, 0xA0));
    auto* left = new wxWindow(splitter, wxID_ANY);
    auto* right = new wxWindow(splitter, wxID_ANY);
    splitter->SplitVertically(left, right, 300);
    ASSERT_EQ(splitter->GetSashPosition(), 300);
    ASSERT_EQ(splitter->GetClientSize(), wxSize(640, 100));

    const wxImage drawn = PaintIntoMemory(640, 100, [&](wxDC& dc) { splitter->DrawSash(dc); }, *wxWHITE);
    // Checked at the top, middle and bottom row, with columns 299 and 304 still white, so the band
    // covers exactly 300 to 303 over the full height.
    for (int y : {0, 50, 99}) {
        EXPECT_EQ(ImagePixel(drawn, 299, y), kWhite) << y;
        for (int x = 300; x <= 303; ++x)
            EXPECT_EQ(ImagePixel(drawn, x, y), 0x2040A0ul) << x << "," << y;
        EXPECT_EQ(ImagePixel(drawn, 304, y), kWhite) << y;
    }

    // With one pane left there is no sash, and DrawSash must leave the picture untouched.
    splitter->Unsplit(right);
    const wxImage unsplit = PaintIntoMemory(640, 100, [&](wxDC& dc) { splitter->DrawSash(dc); }, *wxWHITE);
    EXPECT_EQ(ImagePixel(unsplit, 300, 50), kWhite);
}

} // namespace
