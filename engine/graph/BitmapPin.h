// A pin that carries a picture as a GPU texture. An output pin either lends
// a texture that another object owns (a movie's frame, an element's render
// target), lends a pointwise stage of its element not drawn yet (drawn when
// a reader asks for the texture, GPU/PointwisePicture.h), or holds a picture
// that it uploads on demand into a texture of its own. An input pin holds
// nothing itself: reading it walks to the output pin it is linked to.
//
// Contract: render thread only. A lent texture and a held picture belong to
// whoever handed them over and must outlive the frames that read them; the
// pin deletes only the texture it uploaded.
#pragma once

#include "engine/graph/Pin.h"
#include "gpu/display/PointwisePicture.h"

#include <cstdint>

class PixelBuffer;

namespace GPU {
class BitmapTexture2D;
class Renderer;
class Texture2D;
} // namespace GPU

class BitmapPin : public Pin {
public:
    enum Content : std::int32_t {
        kEmpty = 0,
        kPicture = 1,    // uploaded on demand into a texture the pin owns
        kLent = 2,       // a texture lent by another object
        kLentOther = 3,  // read like kLent
        kPointwise = 4,  // a picture lent as it is: a texture or a node
    };

    BitmapPin(GraphElement* owner, std::int32_t direction);
    ~BitmapPin() override;

    void SetRenderer(GPU::Renderer* renderer) { m_renderer = renderer; }
    GPU::Renderer* GetRenderer() const { return m_renderer; }

    // Lets go of the current content, then lends the texture (null lends
    // nothing) and marks the pin refreshed.
    void SetTexture(GPU::Texture2D* texture);
    // Lets go of the current content, then lends the picture, a node not
    // drawn yet included, and marks the pin refreshed.
    void Lend(const GPU::Picture& picture);
    // Lets go of the current content, then holds the picture, to be uploaded
    // at the next read.
    void SetPicture(PixelBuffer* picture);
    // Marks a held picture to be uploaded again at the next read, after its
    // owner wrote a new picture into it.
    void Refresh() { m_refresh = true; }
    // Elements clear their output pin's refresh at the start of their frame work.
    void ClearRefresh() { m_refresh = false; }
    bool NeedsRefresh() const { return m_refresh; }

    // What the output pin at the end of this pin's links holds: the lent
    // texture, or the held picture's texture (made or uploaded again as
    // needed); null when a pin on the way has no link or nothing is held.
    GPU::Texture2D* GetTexture();
    // The same picture without drawing it: a node stays pending.
    GPU::Picture GetPicture();
    // A node lent in an earlier frame becomes its target: its inputs are
    // gone (elements call it as their frame begins).
    void Settle();

    // Deletes the texture the pin uploaded and empties the pin.
    void Release();

    std::int32_t GetContent() const { return m_content; }

private:
    GPU::Texture2D* ReadHeld();
    // The output pin at the end of this pin's links, or null.
    BitmapPin* Source();

    GPU::Texture2D* m_texture = nullptr;    // owned only with kPicture
    PixelBuffer* m_picture = nullptr;       // not owned
    GPU::Renderer* m_renderer = nullptr;    // not owned
    GPU::PointwiseNode* m_node = nullptr;   // not owned; with kPointwise
    std::int32_t m_content = kEmpty;
    bool m_refresh = false;
};
