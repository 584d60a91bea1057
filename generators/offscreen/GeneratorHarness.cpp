/*
 * Prepares the renderer and the libraries a generator needs without a window, loads generators,
 * steps them frame by frame and reads their pictures back. Open must succeed before Load can give
 * a generator its GPU resources. Frame steps the analyser and the tempo before Advance, so the
 * generator sees values of its own time. Close acts only while m_open is set, so calling it twice,
 * or from the destructor after an explicit call, does nothing more.
 */
#include "generators/offscreen/GeneratorHarness.h"

#include "control/audio/AudioAnalyzer.h"
#include "control/TempoService.h"
#include "core/files/Path.h"
#include "effects/EffectLibrary.h"
#include "generators/Generator.h"
#include "generators/cameras/GeneratorCameraModuleLibrary.h"
#include "generators/GeneratorLibrary.h"
#include "generators/GeneratorModuleLibrary.h"
#include "generators/GeneratorPicture2D.h"
#include "gpu/GPULevelService.h"
#include "gpu/targets/RenderTargetPool.h"
#include "gpu/Renderer.h"
#include "sources/VisualSourceService.h"

#include <wx/image.h>
#include <wx/string.h>

#include <cmath>

namespace {

std::string Utf8(const std::wstring& text)
{
    return wxString(text).utf8_str().data();
}

} // namespace

// Each sample is computed from its absolute time, so blocks asked for back to back join without a
// jump in the tone. At 120 bpm the beat is 0.5 s and the clicks fill the first 10 ms after 0, 0.5,
// 1 and so on. A bpm of 0 or less gives the tone alone.
std::vector<std::int16_t> ToneWithClicks(double time, int rate, std::size_t count, double hz, double bpm)
{
    std::vector<std::int16_t> samples(count);
    const double beat = bpm > 0 ? 60.0 / bpm : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = time + double(i) / rate;
        double value = 0.5 * std::sin(2 * M_PI * hz * t);
        // A square burst, which the spectrum shows across its bands.
        if (beat > 0 && std::fmod(t, beat) < 0.01)
            value = std::fmod(t * 2000, 1.0) < 0.5 ? 0.95 : -0.95;
        // The click replaces the tone, so the largest value is 0.95, or 31129 as a sample, which
        // fits 16 bits. Their sum could reach 1.45 and would not.
        samples[i] = std::int16_t(std::lround(value * 32767));
    }
    return samples;
}

GeneratorHarness::~GeneratorHarness()
{
    Close();
}

bool GeneratorHarness::Open(const HarnessOptions& options, const std::wstring& genFolder, std::string& error)
{
    Close();
    if (!m_harness.Open(options, error))
        return false;
    GPU::Renderer* renderer = m_harness.GetRenderer();
    EffectLibrary* effects = EffectLibrary::GetInstance();
    AddBuiltInEffectsToLibrary(effects);
    effects->CreateGPUResources(renderer);
    // The JPEG handler serves as the sign that the image handlers are there already, so a second
    // Open does not add them again.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxInitAllImageHandlers();
    VisualSourceService::GetInstance()->InstallHandlers(false);
    Path::SetAlias(L"gen", genFolder);
    // Called for its effect: making the library registers the modules, which has to happen before
    // the module libraries create their GPU resources below.
    GeneratorLibrary::GetInstance();
    if (!GeneratorModuleLibrary::GetInstance()->CreateGPUResources(renderer) ||
        !GeneratorCameraModuleLibrary::GetInstance()->CreateGPUResources(renderer)) {
        error = "the generator modules could not be set up";
        // m_open is not set yet, so Close would return at once; what was set up so far is undone
        // here by hand.
        effects->ReleaseGPUResources();
        m_harness.Close();
        return false;
    }
    m_open = true;
    return true;
}

void GeneratorHarness::Close()
{
    if (!m_open)
        return;
    m_open = false;
    // The libraries let go of their resources while the renderer still exists; the inner harness
    // closes last.
    GeneratorModuleLibrary::GetInstance()->ReleaseGPUResources();
    GeneratorCameraModuleLibrary::GetInstance()->ReleaseGPUResources();
    EffectLibrary::GetInstance()->ReleaseGPUResources();
    m_harness.Close();
}

std::unique_ptr<Generator> GeneratorHarness::Load(const std::wstring& fileName, std::string& error)
{
    auto generator = std::make_unique<Generator>(Path(L"gen:" + fileName, true));
    if (!generator->Parse()) {
        error = "the generator file was refused";
        // The parse can also fail without a refused parameter, and then the general message stands
        // alone.
        if (!generator->GetRefusedName().empty())
            error += ": its module " + Utf8(generator->GetRefusedModule()) + " refused the parameter " +
                     Utf8(generator->GetRefusedName()) + " = \"" + Utf8(generator->GetRefusedValue()) + "\"";
        return nullptr;
    }
    // Checked before any GPU resource is made, so that the error names the level needed and not a
    // failed creation.
    if (generator->GetRequiredLevel() > GPULevelService::GetInstance()->GetLevel()) {
        error = "the generator needs GPU level " + std::to_string(generator->GetRequiredLevel());
        return nullptr;
    }
    if (!m_open || !generator->CreateGPUResources(m_harness.GetRenderer())) {
        error = "the generator's GPU resources could not be made";
        // Pictures are opened first, in order: the first without a source
        // is the one that failed.
        const std::unique_ptr<I_Iterator<GeneratorTexture>> it(generator->GetPictures()->CreateIterator());
        for (; !it->IsDone(); it->Next())
            if (auto* picture = dynamic_cast<GeneratorPicture2D*>(it->Current()); picture && !picture->GetSource()) {
                error = "the picture " + Utf8(picture->GetFile().GetFullPath()) + " could not be opened";
                break;
            }
        return nullptr;
    }
    return generator;
}

void GeneratorHarness::Frame(Generator& generator, double time)
{
    GPU::Renderer* renderer = m_harness.GetRenderer();
    if (!renderer)
        return;
    AudioAnalyzer::GetInstance()->AnalyzeAt(time);
    TempoService::GetInstance()->UpdateAt(time);
    renderer->BeginFrame();
    generator.Advance(time);
    renderer->EndFrame();
    RenderTargetPool::GetInstance()->EndFrame();
}

bool GeneratorHarness::ReadBack(Generator& generator, HarnessPicture& picture)
{
    GPU::Texture2D* texture = generator.GetTexture(nullptr);
    // A generator without a texture answers false and leaves the picture untouched.
    return texture && m_harness.ReadBack(texture, picture);
}
