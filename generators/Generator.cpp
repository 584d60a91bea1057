/*
 * Turns an XML description into a chain of passes that draw into render targets, and runs that
 * chain frame by frame. Parse fills the lists of pictures, targets and cameras before the passes,
 * which look their inputs up in those lists. CreateGPUResources must then succeed before Start
 * will run, and Advance does nothing until Start has succeeded. Each processed frame ends up in
 * the main render target, which GetTexture hands out, while GetFrame serves a still picture found
 * beside the file. A start that fails halfway is undone through Stop and leaves its reason in
 * m_startFailure.
 */
#include "generators/Generator.h"

#include "core/system/TimeService.h"
#include "core/Trace.h"
#include "core/files/VexResourcesService.h"
#include "core/text/WideFormat.h"
#include "core/xml/XmlDocument.h"
#include "core/xml/XmlFailure.h"
#include "core/xml/XmlNode.h"
#include "generators/GeneratorAudioSystem.h"
#include "generators/GeneratorCamera.h"
#include "generators/GeneratorModule.h"
#include "generators/GeneratorPass.h"
#include "generators/GeneratorPicture2D.h"
#include "generators/GeneratorRenderTarget.h"
#include "generators/StartRefusal.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/Renderer.h"
#include "sources/VisualSourceService.h"

#include <algorithm>
#include <utility>

namespace {

// Walks a list with an iterator on the stack (the frame allocates nothing);
// stops at the first false of f and answers it.
template <class T, class F> bool All(T_SimpleList<T>& list, F f)
{
    for (T_SimpleListIterator<T> it(&list, false); !it.IsDone(); it.Next())
        if (!f(it.Current()))
            return false;
    return true;
}

template <class T, class F> void Each(T_SimpleList<T>& list, F f)
{
    for (T_SimpleListIterator<T> it(&list, false); !it.IsDone(); it.Next())
        f(it.Current());
}

// The render-target list holds render targets only.
GeneratorRenderTarget* AsTarget(GeneratorTexture* texture)
{
    // The cast is unchecked, so it holds only for items of m_renderTargets, which the constructor
    // and ParseTextures fill with this one type.
    return static_cast<GeneratorRenderTarget*>(texture);
}

// Reads the children of one name of a declaration element into the list,
// in document order; the first refusal fails the whole.
template <class Kind, class Base, class Read>
bool ReadEach(const XmlElement* parent, const wchar_t* name, T_SimpleList<Base>& list, Read read)
{
    for (const XmlElement* child = parent->FirstChildElement(name); child; child = child->NextSiblingElement(name)) {
        // The item belongs to the unique_ptr until it has been read, so a refused one is freed on
        // return. Items accepted before it stay in the list.
        std::unique_ptr<Kind> item = std::make_unique<Kind>();
        if (!read(*item, child))
            return false;
        list.Append(item.release());
    }
    // A parent without children of this name also succeeds, with nothing appended.
    return true;
}

} // namespace

Generator::Generator(const Path& file) : m_file(file)
{
    // The full path stands in as the name until ParseDocument finds the real one.
    m_name = m_file.GetFullPath();
    m_mainRenderTarget = new GeneratorRenderTarget(GeneratorRenderTarget::kMainName);
    // The main target is in the list before any parsing, so it is started, stopped and counted
    // against the size limit like the declared ones, and passes can be given it even when the file
    // has no Textures element.
    m_renderTargets.Append(m_mainRenderTarget);

    std::wstring thumbnail = m_file.GetFullPath();
    if (thumbnail.size() < 3)
        return;
    // Swaps the last three characters, so "dir/wave.xml" looks for "dir/wave.jpg". The length
    // check above keeps the subtraction from wrapping around on a very short path.
    thumbnail.replace(thumbnail.size() - 3, 3, L"jpg");
    Path thumbnailPath(thumbnail, true);
    m_thumbnail = VisualSourceService::GetInstance()->CreateSource(thumbnailPath);
    if (m_thumbnail)
        m_thumbnail->Acquire(false);
}

Generator::~Generator()
{
    if (m_thumbnail) {
        m_thumbnail->Release();
        m_thumbnail->CloseIfOpen();
        delete m_thumbnail;
    }
    // Passes go before the lists, because their Parse was handed the addresses of those lists.
    m_passes.clear();
    m_pictures.Clear(false);
    // Only the pointer is dropped here; the target itself was appended to m_renderTargets and goes
    // with that list.
    m_mainRenderTarget = nullptr;
    m_renderTargets.Clear(false);
    m_cameras.Clear(false);
}

bool Generator::Parse()
{
    const std::wstring fullPath = m_file.GetFullPath();
    if (ParseDocument(fullPath))
        return true;
    TraceLog(L"GENERATORS : parsing failed, file: %ls", fullPath);
    return false;
}

bool Generator::ParseDocument(const std::wstring& fullPath)
{
    VexResourcesService* resources = VexResourcesService::Get();
    std::size_t length = 0;
    // This text is reported only when there is no service to ask; otherwise ReadText is given the
    // string to put its own reason in.
    std::wstring why = L"no resources service";
    const std::unique_ptr<wchar_t[]> text(resources ? resources->ReadText(m_file, &length, &why, XmlDocument::kMaxSmallFileBytes) : nullptr);
    // An unreadable file fails as a parse error does, with what is wrong
    // with it on a line of its own.
    XmlDocument document;
    if (text)
        document.Parse(text.get());
    if (!text || document.Error()) {
        TraceLog(L"GENERATORS : could not parse XML file %ls", fullPath);
        TraceLog(L"GENERATORS : %ls: %ls", fullPath, text ? DescribeXmlFailure(document, length > 0) : why);
        return false;
    }
    const XmlElement* root = document.FirstChildElement(L"Generator");
    if (!root) {
        TraceLog(L"GENERATORS : Generator main node not found in file %ls", fullPath);
        return false;
    }
    const wchar_t* name = root->Attribute(L"name");
    if (!name) {
        TraceLog(L"GENERATORS : Generator name not defined in file %ls", fullPath);
        return false;
    }
    m_name = name;
    // From here the generator is known by its declared name and not by its file: the name "Tunnel"
    // gives the path "#generator:Tunnel". Log lines about the file keep using m_file.
    SetPath(Path(L"#generator:" + m_name));

    // Every texture and camera is known before the first pass names one.
    if (const XmlElement* textures = root->FirstChildElement(L"Textures"))
        if (!ParseTextures(textures))
            return false;
    if (const XmlElement* cameras = root->FirstChildElement(L"Cameras"))
        if (!ParseCameras(cameras))
            return false;
    // Textures and Cameras may be absent, but a null Passes element is passed on and refused
    // there.
    return ParsePasses(root->FirstChildElement(L"Passes"), fullPath);
}

bool Generator::ParseTextures(const XmlElement* textures)
{
    const auto parse = [](GeneratorTexture& texture, const XmlElement* element) { return texture.Parse(element); };
    // The size check comes last because it needs every declared target in the list; a refused
    // picture or target skips it.
    return ReadEach<GeneratorPicture2D>(textures, L"picture", m_pictures, parse) &&
           ReadEach<GeneratorRenderTarget>(textures, L"render_target", m_renderTargets, parse) && TargetsFit(true);
}

bool Generator::TargetsFit(bool declared)
{
    std::int64_t total = 0;
    for (T_SimpleListIterator<GeneratorTexture> it(&m_renderTargets, false); !it.IsDone(); it.Next()) {
        const GeneratorRenderTarget* target = AsTarget(it.Current());
        // The same limit is applied twice: to the declared sizes while parsing, and to the start
        // sizes when Start runs.
        total += declared ? target->DeclaredBytes() : target->StartBytes();
        // A sum exactly at the limit still fits. The target named in the log is the one that
        // crossed it, not necessarily the largest.
        if (total > kMaxTargetBytes) {
            TraceLog(L"GENERATORS : render target %ls takes the targets past %d MB of pixels in file %ls",
                     target->GetName(), int(kMaxTargetBytes >> 20), m_file.GetFullPath());
            return false;
        }
    }
    return true;
}

bool Generator::ParseCameras(const XmlElement* cameras)
{
    return ReadEach<GeneratorCamera>(cameras, L"camera", m_cameras,
                                     [](GeneratorCamera& camera, const XmlElement* element) {
                                         return camera.Parse(element);
                                     });
}

bool Generator::ParsePasses(const XmlElement* passes, const std::wstring& fullPath)
{
    if (!passes) {
        TraceLog(L"GENERATORS : Passes node not defined for generator %ls", fullPath);
        return false;
    }
    const XmlElement* element = passes->FirstChildElement(L"pass");
    if (!element) {
        TraceLog(L"GENERATORS : no pass defined for generator %ls", fullPath);
        return false;
    }
    for (; element; element = element->NextSiblingElement(L"pass")) {
        std::unique_ptr<GeneratorPass> pass = std::make_unique<GeneratorPass>();
        if (!pass->Parse(element, &m_pictures, &m_renderTargets, &m_cameras)) {
            // The pass is destroyed on return, so the refused module, name and value are copied
            // out first. A pass without a processor, or one whose processor refused no name,
            // failed for another reason and leaves these fields alone.
            if (const GeneratorModuleProcessor* processor = pass->GetProcessor();
                processor && !processor->GetRefusedName().empty()) {
                m_refusedModule = pass->GetModule()->GetName();
                m_refusedName = processor->GetRefusedName();
                m_refusedValue = processor->GetRefusedValue();
            }
            return false;
        }
        // The generator needs the highest level among its passes: levels 2, 3 and 2 raise it to at
        // least 3.
        m_requiredLevel = std::max(m_requiredLevel, std::int32_t(pass->GetModule()->GetRequiredLevel()));
        m_passes.push_back(std::move(pass));
    }
    return true;
}

bool Generator::CreateGPUResources(GPU::Renderer* renderer)
{
    m_renderer = renderer;
    const IntSize output = renderer->GetBackBufferSize();
    m_width.store(output.width);
    m_height.store(output.height);
    const auto create = [renderer](auto* item) { return item->CreateGPUResources(renderer); };
    if (!All(m_pictures, create) || !All(m_renderTargets, create))
        return false;
    for (const std::unique_ptr<GeneratorPass>& pass : m_passes)
        if (!pass->CreateGPUResources(renderer))
            return false;
    if (!All(m_cameras, create))
        return false;
    // Set only after every item has succeeded, so a partial creation does not by itself let Start
    // through.
    m_gpuReady = true;
    return true;
}

void Generator::ReleaseGPUResources()
{
    const auto release = [](auto* item) { item->ReleaseGPUResources(); };
    Each(m_pictures, release);
    Each(m_renderTargets, release);
    for (const std::unique_ptr<GeneratorPass>& pass : m_passes)
        pass->ReleaseGPUResources();
    Each(m_cameras, release);
    m_gpuReady = false;
}

PixelBuffer* Generator::GetFrame()
{
    return m_thumbnail ? m_thumbnail->GetThumbnailFrame() : nullptr;
}

GPU::Texture2D* Generator::GetTexture(GPU::Renderer*)
{
    return m_mainRenderTarget->GetTexture();
}

bool Generator::Start()
{
    m_startFailure.clear();
    if (!m_gpuReady)
        return RefuseStart(L"its GPU resources are not made");
    const double time = TimeService::GetInstance()->GetTime();
    // Set before the first item starts, so that a refusal further down makes Stop undo whatever
    // has started so far.
    m_stopPending = true;
    if (!TargetsFit(false))
        return RefuseStart(FormatWideString(L"its render targets take more than %d MB of pixels",
                                            int(kMaxTargetBytes >> 20)));
    for (T_SimpleListIterator<GeneratorTexture> it(&m_renderTargets, false); !it.IsDone(); it.Next())
        if (!it.Current()->Start()) {
            const IntSize size = AsTarget(it.Current())->ComputePixelSize();
            return RefuseStart(FormatWideString(L"the render target %ls of %dx%d pixels cannot be made",
                                                it.Current()->GetName(), size.width, size.height));
        }
    for (T_SimpleListIterator<GeneratorTexture> it(&m_pictures, false); !it.IsDone(); it.Next())
        if (!it.Current()->Start())
            return RefuseStart(FormatWideString(L"the picture %ls cannot be shown", it.Current()->GetName()));
    // Discards a reason left over from earlier, so that the one taken after a failing pass is not
    // mistaken for that pass's own.
    TakeStartRefusal();
    for (std::size_t i = 0; i < m_passes.size(); ++i)
        if (!m_passes[i]->Start(time)) {
            // Passes are numbered from 0 in the message, and the reason is added only if one was
            // left.
            const std::wstring why = TakeStartRefusal();
            return RefuseStart(why.empty() ? FormatWideString(L"pass %d cannot start", int(i))
                                           : FormatWideString(L"pass %d cannot start: %ls", int(i), why));
        }
    for (T_SimpleListIterator<GeneratorCamera> it(&m_cameras, false); !it.IsDone(); it.Next())
        if (!it.Current()->Start())
            return RefuseStart(FormatWideString(L"the camera %ls cannot start", it.Current()->GetName()));
    m_started = true;
    return true;
}

bool Generator::RefuseStart(const std::wstring& why)
{
    // Stop returns at once if nothing was begun. Returning false lets callers refuse and return in
    // one statement.
    Stop();
    m_startFailure = why;
    TraceLog(L"GENERATORS : %ls does not start: %ls", m_file.GetFullPath(), why);
    return false;
}

void Generator::Stop()
{
    // Tests m_stopPending and not m_started, because a start that failed halfway never set
    // m_started. Clearing it makes a second Stop harmless to items already stopped.
    if (!m_stopPending)
        return;
    m_stopPending = false;
    const auto stop = [](auto* item) { item->Stop(); };
    Each(m_renderTargets, stop);
    Each(m_pictures, stop);
    for (const std::unique_ptr<GeneratorPass>& pass : m_passes)
        pass->Stop();
    Each(m_cameras, stop);
    m_started = false;
}

void Generator::Advance(const double& time)
{
    if (!m_started)
        return;
    // Both audio systems are updated once per frame, ahead of the passes, so that all passes of a
    // frame work from the same update.
    GeneratorSpectrumSystem::GetInstance()->Update();
    GeneratorWaveformSystem::GetInstance()->Update();
    Each(m_renderTargets, [](GeneratorTexture* target) { AsTarget(target)->AcquireShared(); });
    try {
        for (const std::unique_ptr<GeneratorPass>& pass : m_passes)
            pass->Process(time);
    } catch (...) {
        // A throwing pass ends the frame early, skipping the passes after it. Trapping the
        // exception here lets the shared targets still be released below, and the frame is marked
        // ready all the same.
        TraceLog(L"Exception trapped processing generator: %ls", m_name);
    }
    Each(m_renderTargets, [](GeneratorTexture* target) { AsTarget(target)->ReleaseShared(); });
    m_frameReady = true;
}

bool Generator::IsFrameReady()
{
    // Reading the flag also clears it: after one Advance the first call answers true and the next
    // false. Two Advances without a call between them still give a single true.
    return std::exchange(m_frameReady, false);
}
