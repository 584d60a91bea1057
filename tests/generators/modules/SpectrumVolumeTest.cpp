// The camera-drawn modules without a GPU: where Spectrum3D puts its cubes
// and which spectrum each reads, and the parameters of both modules.
#include "generators/modules/Spectrum3D.h"
#include "generators/modules/Volume.h"
#include "tests/generators/modules/ScriptedAudioSystem.h"

#include "core/Singleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// The modules and name lists are members, so they outlive the processors, which are locals of each
// test body. TearDown then deletes the singletons a test has brought to life, before the members
// themselves go, so no state passes to the next test.
struct SpectrumVolumeTest : ::testing::Test {
    void TearDown() override { SingletonRegistry::DeleteAll(); }

    // Builds a processor the way a test needs it: create, hand over the name lists, then set the
    // parameters in the order given. The cast is unchecked, so Processor must be the type this
    // module really creates.
    template <class Processor>
    std::unique_ptr<Processor> Make(GeneratorModule& module,
                                    std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> parameters = {})
    {
        std::unique_ptr<Processor> processor(static_cast<Processor*>(module.CreateProcessor()));
        lists.GiveTo(*processor);
        // A refused parameter is reported by name but does not stop the test, and the caller still
        // gets its processor.
        for (const auto& [name, value] : parameters)
            EXPECT_TRUE(processor->SetParameter(name, value)) << testing::PrintToString(std::wstring(name));
        return processor;
    }

    Spectrum3D spectrumModule;
    Volume volumeModule;
    ModuleNameLists lists;
};

TEST_F(SpectrumVolumeTest, RowsOfCubesStepBackThroughTheSpectrumHistory)
{
    // Twenty columns read twenty bands of each spectrum; five rows read every
    // other spectrum of the ten kept.
    auto grid = Make<Spectrum3DProcessor>(spectrumModule, {{L"resolution", L"20,5"}});
    // The scripted system notes each position it is asked for, which lets the test compare what
    // was read with what PlaceCube returned.
    ScriptedAudioSystem spectrum;
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        for (int column = 0; column < 20; ++column) {
            // The whole part of a position picks the spectrum and the fraction picks the band. Row
            // 4, column 19 gives 8 + 19/20 = 8.95.
            const float position = grid->PlaceCube(row, column, spectrum).position;
            EXPECT_EQ(std::floor(position), float(2 * row));
            // Most twentieths have no exact float, hence a tolerance here while the whole part is
            // compared exactly.
            EXPECT_NEAR(position - std::floor(position), float(column) / 20, 1e-5f);
        }
    }
    // One reading per cube, 5 * 20. It is an ASSERT because front() and back() below need a list
    // that is not empty.
    ASSERT_EQ(spectrum.positions.size(), 100u);
    EXPECT_EQ(spectrum.positions.front(), 0.0f);
    EXPECT_NEAR(spectrum.positions.back(), 8.95f, 1e-5f);

    // At the default ten by ten, each row reads its own spectrum.
    auto square = Make<Spectrum3DProcessor>(spectrumModule);
    // Column 0 adds no fraction, so the position is exactly the row number.
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(square->PlaceCube(row, 0, spectrum).position, float(row));
}

TEST_F(SpectrumVolumeTest, EachCubeIsStretchedByItsBandAndTheGridIsCentred)
{
    struct Case {
        float reading, zScale;
    };
    // The stretch is 1 + 10 * reading: 0.25 gives 3.5, and a silent band still leaves a cube of
    // its normal height. These values are exact in binary, so plain equality works.
    for (const Case& c : {Case{0, 1}, Case{0.25f, 3.5f}, Case{1, 11}}) {
        SCOPED_TRACE(c.reading);
        auto grid = Make<Spectrum3DProcessor>(spectrumModule);
        ScriptedAudioSystem spectrum([&](float) { return c.reading; });
        EXPECT_EQ(grid->PlaceCube(3, 4, spectrum).zScale, c.zScale);
    }

    // Ten cubes of edge 1 with gaps of 1 span 19 units: -9 to 9.
    auto grid = Make<Spectrum3DProcessor>(spectrumModule);
    ScriptedAudioSystem silence;
    // Half the span is 9.5 and the first cube's centre lies half an edge in, so 0.5 - 9.5 = -9.
    // Cube 9 is nine steps of 2 further on, at 9.
    const Spectrum3DProcessor::CubePlacement first = grid->PlaceCube(0, 0, silence);
    const Spectrum3DProcessor::CubePlacement last = grid->PlaceCube(9, 9, silence);
    EXPECT_EQ(first.x, -9.0f);
    EXPECT_EQ(first.y, -9.0f);
    EXPECT_EQ(last.x, 9.0f);
    EXPECT_EQ(last.y, 9.0f);
    // Edge 2 and gaps 0.5 over three by two.
    auto packed = Make<Spectrum3DProcessor>(spectrumModule, {{L"resolution", L"3,2"}, {L"size", L"2"}, {L"space", L"0.5"}});
    // PlaceCube takes row, then column, while the resolution is given as columns, then rows. Here
    // x comes from column 2 and y from row 1. The grid is 3 * 2 + 2 * 0.5 = 7 wide and 2 * 2 + 0.5
    // = 4.5 high, so the halves taken off are 3.5 and 2.25.
    const Spectrum3DProcessor::CubePlacement corner = packed->PlaceCube(1, 2, silence);
    EXPECT_EQ(corner.x, 1.0f + 5.0f - 3.5f);
    EXPECT_EQ(corner.y, 1.0f + 2.5f - 2.25f);
}

TEST_F(SpectrumVolumeTest, ParametersOfBothModules)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        bool volume, spectrum;  // the two modules' answers
    };
    // A false stands for an unknown name as well as for a known name with a refused value. The
    // words are case sensitive: Cube is refused here, while cube is accepted in the next test.
    const Case cases[] = {
        {L"texture", L"picture", true, true},
        {L"texture", L"target", true, true},
        {L"texture", L"nowhere", false, false},
        {L"camera", L"camera", true, true},
        {L"camera", L"nowhere", false, false},
        {L"size", L"big", true, true},
        {L"fov", L"45", true, false},
        {L"space", L"2", false, true},
        {L"resolution", L"4,4", false, true},
        {L"shape", L"donut", true, false},
        {L"shape", L"Cube", false, false},
        {L"face_visibility", L"back", true, false},
        {L"face_visibility", L"none", false, false},
        {L"source", L"spectrum", false, false},
        {L"anything", L"1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name) + L"=" + c.value));
        // Each case gets new processors, so a value accepted earlier cannot influence a later
        // answer.
        std::unique_ptr<GeneratorModuleProcessor> volume(volumeModule.CreateProcessor());
        std::unique_ptr<GeneratorModuleProcessor> spectrum(spectrumModule.CreateProcessor());
        lists.GiveTo(*volume);
        lists.GiveTo(*spectrum);
        EXPECT_EQ(volume->SetParameter(c.name, c.value), c.volume);
        EXPECT_EQ(spectrum->SetParameter(c.name, c.value), c.spectrum);
    }
}

TEST_F(SpectrumVolumeTest, VolumeWordsAndNumbers)
{
    auto volume = Make<VolumeProcessor>(volumeModule);
    EXPECT_EQ(volume->GetShape(), VolumeProcessor::kSphere);
    EXPECT_EQ(volume->GetSize(), 1.0f);
    EXPECT_EQ(volume->GetFieldOfView(), 90.0f);
    EXPECT_EQ(volume->GetFaceVisibility(), 2);
    // The position of each word is the code that GetShape returns for it, so the order of this
    // array matters.
    const wchar_t* const shapes[] = {L"cube", L"sphere", L"plane", L"cylinder", L"donut"};
    for (int shape = 0; shape < 5; ++shape) {
        EXPECT_TRUE(volume->SetParameter(L"shape", shapes[shape]));
        EXPECT_EQ(volume->GetShape(), shape);
    }
    // Code 2, front_and_back, is also the default checked above.
    const wchar_t* const faces[] = {L"front", L"back", L"front_and_back"};
    for (int code = 0; code < 3; ++code) {
        EXPECT_TRUE(volume->SetParameter(L"face_visibility", faces[code]));
        EXPECT_EQ(volume->GetFaceVisibility(), code);
    }
    // A refused word and a number that does not parse keep what was set.
    EXPECT_FALSE(volume->SetParameter(L"shape", L"torus"));
    // The loop over the shapes ended on donut, and the refused word leaves it in place.
    EXPECT_EQ(volume->GetShape(), VolumeProcessor::kDonut);
    EXPECT_TRUE(volume->SetParameter(L"size", L"2.5"));
    // The answer is true although the number is not usable: for size, the result tells that the
    // name is known, not that the value was taken. The 2.5 set before stays.
    EXPECT_TRUE(volume->SetParameter(L"size", L"wide"));
    EXPECT_EQ(volume->GetSize(), 2.5f);
    EXPECT_TRUE(volume->SetParameter(L"fov", L"45"));
    EXPECT_EQ(volume->GetFieldOfView(), 45.0f);
}

} // namespace
