// A picture that an element of the mix lends: a texture, or a pointwise
// stage not drawn yet (a node) over the pictures its own inputs lent. A node
// is drawn only where a texture of it is needed, and then together with the
// undrawn nodes beneath it, in one pass when the pointwise passes can
// (PointwisePasses.h): the deck effect, the cross-fade and the final
// contrast of a frame then come out of one pass.
//
// A node stays drawable for the frame in which it was set: the textures it
// reads and the target it draws into belong to elements that change them
// only in the next frame. Render thread only.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/display/PointwisePasses.h"

namespace GPU {

class PointwiseNode;
class Texture2D;

struct Picture {
    Texture2D* texture = nullptr;  // when drawn, or not pointwise
    PointwiseNode* node = nullptr;  // a stage not drawn yet

    Picture() = default;
    explicit Picture(Texture2D* lent) : texture(lent) {}
    explicit Picture(PointwiseNode* pending) : node(pending) {}
    bool IsEmpty() const { return !texture && !node; }
    // The node when it is not drawn yet, else null.
    PointwiseNode* Pending() const;
    // The texture, drawing the node first when it is pending; null for an
    // empty picture.
    Texture2D* Draw() const;
};

class PointwiseNode {
public:
    // The stage over its inputs (the second only for a two-input function;
    // an empty input reads the substitute texture), to be drawn into the
    // target, whose size is the size of every picture the stage reads.
    void Set(const PointwiseStage& stage, const Picture& first, const Picture& second, Texture2D* target,
             Texture2D* substitute);
    // Drawn into its target (this frame).
    bool IsDrawn() const { return m_drawn; }
    Texture2D* GetTarget() const { return m_target; }

    // Draws the node, with the pending nodes beneath it, into its target
    // and returns the target.
    Texture2D* Draw();
    // Draws the node into `output` instead (null: the back buffer), which
    // is its target's size or, with `scaled`, smaller: there each pixel
    // shows what a nearest-texel scaling of the target would. The node's
    // own target is not written and the node stays pending.
    void DrawInto(Texture2D* output, bool scaled);

private:
    // The nodes a tree holds, with the stage each became.
    struct Added;
    // Adds the node and the pending nodes beneath it to the tree (a node
    // read twice is computed once; one that finds no room is drawn on its
    // own first); false when the tree has no room for this one.
    bool Add(PointwiseTree& tree, PointwiseTree::Input& result, Added& added);
    // A stage whose kept picture has been written reads that picture from
    // now on, through its function for afterwards.
    void Settle();
    // Draws the pending nodes beneath one by one, then this node alone.
    void DrawStageByStage(Texture2D* output, bool scaled);
    Texture2D* Leaf(const Picture& picture) const;

    PointwiseStage m_stage;
    Picture m_inputs[2];
    Texture2D* m_target = nullptr;
    Texture2D* m_substitute = nullptr;
    bool m_drawn = false;
};

} // namespace GPU
