// What a generator module receives for its "texture" parameter: a named
// picture or render target of the generator, whose current GPU texture the
// module reads each time it draws (a shared render target holds a different
// one every frame). The kinds are made by the generator file reader.
#pragma once

#include <string>

class XmlElement;

namespace GPU {
class Renderer;
class Texture2D;
} // namespace GPU

class GeneratorTexture {
public:
    explicit GeneratorTexture(std::wstring name = {}) : m_name(std::move(name)) {}
    virtual ~GeneratorTexture() = default;
    GeneratorTexture(const GeneratorTexture&) = delete;
    GeneratorTexture& operator=(const GeneratorTexture&) = delete;

    // Reads the element that declares the texture.
    virtual bool Parse(const XmlElement* element) = 0;
    // Keeps the renderer; true.
    virtual bool CreateGPUResources(GPU::Renderer* renderer)
    {
        m_renderer = renderer;
        return true;
    }
    // Forgets the renderer.
    virtual void ReleaseGPUResources() { m_renderer = nullptr; }
    virtual bool Start() = 0;
    virtual void Stop() = 0;

    const std::wstring& GetName() const { return m_name; }
    // The current GPU texture (a render target for render targets), or null.
    GPU::Texture2D* GetTexture() const { return m_texture; }

    // What a module samples when it draws this texture: the stand-in while
    // one is set, else the current texture, else the shared black texture
    // (a picture without a frame, a shared target the pool did not lend).
    // Without the black texture a stage would show its vertex colour.
    GPU::Texture2D* GetTextureToRead() const;
    // While a pass draws into this texture and also reads it, modules sample
    // a copy of it instead (null ends that).
    void SetReadStandIn(GPU::Texture2D* copy) { m_readStandIn = copy; }

protected:
    std::wstring m_name;
    GPU::Texture2D* m_texture = nullptr; // made and deleted by the kind
    GPU::Renderer* m_renderer = nullptr;

private:
    GPU::Texture2D* m_readStandIn = nullptr; // not owned
};
