/*
 * Checks that on-screen controls appended to a UIControllerSource can be found through the
 * ControllerService by address, and that their changes reach observers at the service's update,
 * not when the value is set. An address gives the source by index or name, then the control's
 * exact, case-sensitive name.
 */
#include "control/ControllerService.h"
#include "control/UIControllerSource.h"
#include "tests/control/ControlFixture.h"

#include <gtest/gtest.h>

namespace {

// The caller owns the returned channel and must delete it.
UIControlChannel* Named(const wchar_t* name)
{
    auto* channel = new UIControlChannel;
    channel->SetName(name);
    return channel;
}

TEST(UIControllerSource, AddressesTheLatestControlOfAName)
{
    UIControllerSource source;
    EXPECT_EQ(source.GetKind(), L"ui");
    EXPECT_EQ(source.GetName(), L"PvUIControllerSource");
    EXPECT_EQ(UIControlChannel().GetName(), L"unnamed");

    UIControlChannel first, second, knob;
    first.SetName(L"ID_SLIDER");
    second.SetName(L"ID_SLIDER");
    knob.SetName(L"ID_DECKA_FX1");
    source.Append(&first);
    source.Append(&knob);
    source.Append(&second);

    ControllerService* service = ControllerService::Get();
    // Both sliders share this name; second was appended last and wins.
    EXPECT_EQ(service->FindChannel(L"ui:0:ID_SLIDER"), &second);
    EXPECT_EQ(service->FindChannel(L"ui:PvUIControllerSource:ID_DECKA_FX1"), &knob);
    EXPECT_EQ(service->FindChannel(L"ui:0:NOSUCH"), nullptr);
    EXPECT_EQ(service->FindChannel(L"ui:0:id_slider"), nullptr);
}

TEST(UIControllerSource, ControlMovedTwiceIsHeardOnceAtTheTick)
{
    UIControllerSource source;
    UIControlChannel* slider = Named(L"ID_SLIDER");
    source.Append(slider);
    {
        // Scoped so that the watch is gone before its slider is deleted.
        Watch watch(slider);
        slider->SetValue(0.3f, true);
        slider->SetValue(0.6f, true);
        EXPECT_EQ(watch.Count(), 0);
        // 0.6 has replaced 0.3 by now, so one notification carries only the final value.
        ControllerService::Get()->Update(2.0);
        EXPECT_EQ(watch.values, std::vector<float>{0.6f});
    }
    source.Clear(false);
    EXPECT_EQ(slider->GetValue(), 0.6f) << "the source never deletes its controls";
    delete slider;
}

} // namespace
