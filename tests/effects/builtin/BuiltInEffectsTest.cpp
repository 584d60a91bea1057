// The sixteen built-in descriptors as registration files them.
#include "tests/effects/LibraryFixture.h"

#include "effects/builtin/ContrastProcessor.h"

#include <wx/string.h>

#include <memory>
#include <string>

namespace {

// The expected form of one descriptor. The parameters stand in index order, each with its name and
// default; an empty list means the effect has none.
struct Row {
    const wchar_t* name;
    const wchar_t* category;
    std::vector<std::pair<std::wstring, float>> parameters;
};

// The built-ins in registration order, with their exact float defaults.
const std::vector<Row>& Table()
{
    // The rows are built on the first call and kept, so callers can hold the reference.
    static const std::vector<Row> rows = {
        {L"Motion Blur", L"Blur", {{L"Blur level", 0.5f}, {L"Burn", 0.0f}}},
        {L"Invert", L"Color", {}},
        {L"Strips", L"Artistic", {{L"Speed", 0.2f}, {L"Mode", 0.0f}}},
        {L"RGB Cycle", L"Color", {{L"Speed", 0.5f}, {L"Pattern", 0.0f}}},
        {L"Stroboscope", L"Artistic", {{L"Mode", 0.0f}, {L"Speed", 0.4f}, {L"Hard/soft", 1.0f}}},
        {L"Tiling", L"Split", {{L"Level", 0.5f}}},
        {L"Twirl Feedback", L"Artistic", {{L"Blur level", 0.7f}, {L"Rotation", 0.8f}}},
        {L"RotoZoom", L"3D", {{L"Rotation Speed", 0.5f}, {L"Zoom Speed", 0.8f}}},
        {L"Kaleido", L"Split", {{L"Speed", 0.5f}, {L"Divisions", 0.2f}}},
        {L"Split Scrolling", L"Split", {{L"Speed", 0.25f}, {L"Mode", 0.0f}}},
        {L"Irisation", L"Artistic", {{L"Offset", 0.2f}, {L"Rotation", 0.0f}}},
        {L"Mirror", L"Split", {{L"X", 0.5f}, {L"Y", 0.5f}}},
        {L"EarthQuake", L"Artistic", {{L"EarthQuake", 0.5f}, {L"Update Speed", 0.5f}}},
        {L"Larsen", L"Artistic", {{L"Size", 0.2f}, {L"Rotation", 0.5f}}},
        {L"Comic", L"Artistic", {{L"BPM Sync Off/On", 0.0f}, {L"Speed", 0.2f}}},
        {L"Contrast", L"Color", {{L"Brightness", 0.5f}, {L"Contrast", 0.0f}}},
    };
    return rows;
}

struct BuiltInEffectsTest : LibraryFixture {};

TEST_F(BuiltInEffectsTest, RegistrationFilesTheSixteenInOrderWithTheirParameters)
{
    // The level is forced before registration because a descriptor can depend on it, as Contrast
    // does below.
    Level()->ForceLevel(4);
    AddBuiltInEffectsToLibrary(Library());
    ASSERT_EQ(Library()->GetEffectCount(), 16);
    // Categories appear in the order in which an effect first uses them: Motion Blur brings Blur,
    // Invert Color, Strips Artistic, Tiling Split and RotoZoom 3D.
    EXPECT_EQ(CategoryNames(), (std::vector<std::wstring>{L"Blur", L"Color", L"Artistic", L"Split", L"3D"}));
    IteratorPtr<Effect> it(Library()->CreateEffectIterator(false));
    for (const Row& row : Table()) {
        // Stops the test if the library runs out before the table; the check after the loop
        // catches an effect too many.
        ASSERT_FALSE(it->IsDone());
        Effect* effect = it->Current();
        SCOPED_TRACE(wxString(row.name).utf8_str().data());
        EXPECT_STREQ(effect->GetName(), row.name);
        EXPECT_STREQ(effect->GetCategory()->GetName(), row.category);
        const int count = static_cast<int>(row.parameters.size());
        EXPECT_EQ(effect->GetParameterCount(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_STREQ(effect->GetParameterName(i), row.parameters[static_cast<std::size_t>(i)].first.c_str());
            EXPECT_EQ(effect->GetParameterDefault(i), row.parameters[static_cast<std::size_t>(i)].second);
        }
        // No row has more than three parameters, so index 3 is past the end for each effect.
        // Invert has none and must give null from index 0 on.
        for (int i = count; i <= 3; ++i)
            EXPECT_EQ(effect->GetParameterName(i), nullptr) << "index " << i;
        EXPECT_EQ(effect->GetBitmap(1), nullptr) << "no thumbnail in the folder";
        it->Next();
    }
    EXPECT_TRUE(it->IsDone());
}

TEST_F(BuiltInEffectsTest, EveryBuiltInEffectIsPreparedAndMakesAProcessor)
{
    Level()->ForceLevel(1);
    AddBuiltInEffectsToLibrary(Library());
    // Preparation comes before the loop, since HasFailed is there to show whether it went wrong
    // and the processors are made afterwards.
    Library()->CreateGPUResources(nullptr);
    IteratorPtr<Effect> it(Library()->CreateEffectIterator(false));
    for (; !it->IsDone(); it->Next()) {
        SCOPED_TRACE(wxString(it->Current()->GetName()).utf8_str().data());
        EXPECT_FALSE(it->Current()->HasFailed());
        std::unique_ptr<Processor> processor(it->Current()->CreateProcessor());
        EXPECT_NE(processor, nullptr);
    }
}

TEST_F(BuiltInEffectsTest, ContrastFollowsTheDeviceLevel)
{
    struct Case {
        std::int32_t deviceLevel;
        std::int32_t requiredLevel;
        bool fixedFunction;
    };
    // The processor changes between levels 0 and 1, the required level between 1 and 2. At level 1
    // the effect therefore still asks for 0 but already uses the GPULevel1 processor.
    for (const Case& c : {Case{0, 0, true}, Case{1, 0, false}, Case{2, 2, false}}) {
        SCOPED_TRACE(c.deviceLevel);
        Level()->ForceLevel(c.deviceLevel);
        // Made anew after the level is forced, so nothing from the previous row's level can carry
        // over.
        Contrast contrast;
        EXPECT_EQ(contrast.GetRequiredLevel(), c.requiredLevel);
        std::unique_ptr<Processor> processor(contrast.CreateProcessor());
        ASSERT_NE(processor, nullptr);
        // Both types are tested, so the processor has to be exactly one of the two and not merely
        // differ from the other.
        EXPECT_EQ(dynamic_cast<ContrastProcessorGPULevel0*>(processor.get()) != nullptr, c.fixedFunction);
        EXPECT_EQ(dynamic_cast<ContrastProcessorGPULevel1*>(processor.get()) != nullptr, !c.fixedFunction);
    }
}

} // namespace
