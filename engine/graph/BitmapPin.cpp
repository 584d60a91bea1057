/*
 * Keeps one kind of content at a time in an output pin, with m_content deciding how a read
 * proceeds. The setters empty the pin through Release before they store anything new. GetTexture
 * and GetPicture first walk to the output pin with Source and then use that pin's state, so an
 * input pin's own fields play no part.
 */
#include "engine/graph/BitmapPin.h"

#include "core/pixels/PixelBuffer.h"
#include "gpu/textures/BitmapTexture2D.h"

BitmapPin::BitmapPin(GraphElement* owner, std::int32_t direction) : Pin(owner, direction) {}

BitmapPin::~BitmapPin()
{
    Release();
}

void BitmapPin::SetTexture(GPU::Texture2D* texture)
{
    Release();
    m_texture = texture;
    m_content = kLent;
    m_refresh = true;
}

void BitmapPin::Lend(const GPU::Picture& picture)
{
    Release();
    m_texture = picture.texture;
    m_node = picture.node;
    m_content = m_node ? kPointwise : kLent;
    m_refresh = true;
}

void BitmapPin::SetPicture(PixelBuffer* picture)
{
    Release();
    m_picture = picture;
    m_content = kPicture;
    // Release left no texture, so the next read creates one from the picture; the refresh flag
    // matters only once a texture exists.
    m_refresh = false;
}

void BitmapPin::Release()
{
    // Tested before the content is reset, because only under kPicture does the texture belong to
    // the pin.
    if (m_content == kPicture)
        delete m_texture;
    m_texture = nullptr;
    m_picture = nullptr;
    m_node = nullptr;
    m_content = kEmpty;
}

void BitmapPin::Settle()
{
    if (m_content == kPointwise) {
        m_texture = m_node->GetTarget();
        m_node = nullptr;
        m_content = kLent;
    }
}

BitmapPin* BitmapPin::Source()
{
    Pin* pin = this;
    while (!pin->IsOutput()) {
        pin = pin->GetFirstLink();
        if (!pin)
            return nullptr;
    }
    // Gives null when the output pin found is of another type.
    return dynamic_cast<BitmapPin*>(pin);
}

GPU::Texture2D* BitmapPin::GetTexture()
{
    BitmapPin* source = Source();
    return source ? source->ReadHeld() : nullptr;
}

GPU::Picture BitmapPin::GetPicture()
{
    BitmapPin* source = Source();
    if (!source)
        return GPU::Picture();
    if (source->m_content == kPointwise)
        return GPU::Picture(source->m_node);
    return GPU::Picture(source->ReadHeld());
}

GPU::Texture2D* BitmapPin::ReadHeld()
{
    switch (m_content) {
    case kPointwise:
        return GPU::Picture(m_node).Draw();
    case kLent:
    case kLentOther:
        if (m_texture)
            return m_texture;
        // Nothing lent: whatever picture the pin still holds is read instead,
        // and the texture made for it is then the pin's own.
        m_content = kPicture;
        break;
    case kPicture:
        break;
    default:
        return nullptr;
    }
    // Only kPicture gets this far with a texture, and that one was made below as a bitmap texture,
    // so the cast holds.
    if (m_texture) {
        if (m_refresh)
            static_cast<GPU::BitmapTexture2D*>(m_texture)->Upload();
        return m_texture;
    }
    if (!m_picture)
        return nullptr;
    const std::int32_t kind = m_picture->GetPixelKind();
    if (kind == PixelKindUyvy || kind == PixelKindYuy2)
        m_texture = GPU::CreateBitmapTexture2D(m_renderer, m_picture);
    else
        m_texture = GPU::CreateBitmapTexture2DWithFormat(m_renderer, m_picture, GPU::kFormatRGB32);
    return m_texture;
}
