/*
 * Opens a picture file as a visual source and uploads its frame to a texture. CreateGPUResources
 * must come before Start, which needs both the renderer and the source kept there. Stop drops only
 * the texture, so the picture can be started again without reopening the file.
 */
#include "generators/GeneratorPicture2D.h"

#include "core/system/TimeService.h"
#include "core/Trace.h"
#include "core/xml/XmlNode.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "sources/VisualSource.h"
#include "sources/VisualSourceService.h"

GeneratorPicture2D::GeneratorPicture2D(std::wstring name, const Path& file)
    : GeneratorTexture2D(std::move(name)), m_file(file)
{
}

bool GeneratorPicture2D::Parse(const XmlElement* element)
{
    const wchar_t* name = element->Attribute(L"name");
    if (!name) {
        TraceLog(L"GENERATORS : no \"name\" attribute found");
        return false;
    }
    const wchar_t* file = element->Attribute(L"file");
    if (!file) {
        TraceLog(L"GENERATORS : no \"file\" attribute found");
        return false;
    }
    m_name = name;
    // The prefix is put on unconditionally: "a.png" becomes "gen:a.png".
    m_file = Path(L"gen:" + std::wstring(file), true);
    return true;
}

GeneratorPicture2D::~GeneratorPicture2D()
{
    // Named with its class, since a virtual call in a destructor reaches no further-derived
    // override anyway.
    GeneratorPicture2D::ReleaseGPUResources();
}

bool GeneratorPicture2D::CreateGPUResources(GPU::Renderer* renderer)
{
    m_renderer = renderer;
    m_source.reset();
    // Opened without the output sizers, which the project-loading thread
    // reads at the same time: the picture keeps its natural size.
    VisualSource* source = VisualSourceService::GetInstance()->CreateSource(m_file, false);
    if (!source) {
        TraceDebug(L"Error: could not create source \"%ls\" in GraphInit - GeneratorPicture2D",
                   m_file.GetFullPath().c_str());
        return false;
    }
    m_source.reset(source);
    m_source->Tick(TimeService::GetInstance()->GetTime(), false);
    return true;
}

void GeneratorPicture2D::ReleaseGPUResources()
{
    // The texture shows the source's frame: it goes first.
    Stop();
    m_renderer = nullptr;
    if (m_source) {
        m_source->CloseIfOpen();
        m_source.reset();
    }
}

bool GeneratorPicture2D::Start()
{
    // Without this a second Start would leak the texture of the first.
    Stop();
    if (!m_source)
        return false;
    // A movie's worker may be writing the frame.
    m_source->LockFrame();
    // The lock is held across the upload, so the frame cannot change halfway through it.
    m_texture = GPU::CreateBitmapTexture2D(m_renderer, m_source->GetFrame());
    m_source->UnlockFrame();
    return true;
}

void GeneratorPicture2D::Stop()
{
    // Deleting null does nothing, so Stop may be called repeatedly, as Start and
    // ReleaseGPUResources rely on.
    delete m_texture;
    m_texture = nullptr;
}
