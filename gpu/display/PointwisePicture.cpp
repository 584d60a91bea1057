/*
 * Delays the drawing of stages so that a chain of them can go out in one pass. Set stores a stage
 * with its inputs and marks the node undrawn; drawing it gathers the undrawn nodes below it into
 * one tree, depth first, and hands that to the active PointwisePasses. If that pass cannot be
 * drawn, the inputs are drawn into their own targets first and the node draws alone. Once drawn, a
 * node is read as a plain texture.
 */
#include "gpu/display/PointwisePicture.h"

#include "gpu/textures/Texture.h"

namespace GPU {

struct PointwiseNode::Added {
    PointwiseNode* nodes[PointwiseTree::kMaxStages] = {};
    int stages[PointwiseTree::kMaxStages] = {};
    int count = 0;

    int Find(const PointwiseNode* node) const
    {
        for (int i = 0; i < count; ++i)
            if (nodes[i] == node)
                return stages[i];
        return -1;
    }
};

PointwiseNode* Picture::Pending() const
{
    return node && !node->IsDrawn() ? node : nullptr;
}

Texture2D* Picture::Draw() const
{
    if (!node)
        return texture;
    return node->IsDrawn() ? node->GetTarget() : node->Draw();
}

void PointwiseNode::Set(const PointwiseStage& stage, const Picture& first, const Picture& second, Texture2D* target,
                        Texture2D* substitute)
{
    m_stage = stage;
    m_inputs[0] = first;
    m_inputs[1] = stage.function && stage.function->inputs > 1 ? second : Picture();
    m_target = target;
    m_substitute = substitute;
    m_drawn = false;
}

Texture2D* PointwiseNode::Leaf(const Picture& picture) const
{
    Texture2D* texture = picture.Draw();
    return texture ? texture : m_substitute;
}

// Clearing the side gives a second call no effect, which matters as DrawStageByStage settles again
// after Add.
void PointwiseNode::Settle()
{
    PointwiseSideOutput* side = m_stage.side;
    if (!side || !side->written)
        return;
    m_stage.side = nullptr;
    m_stage.function = side->after;
    m_inputs[0] = Picture(side->target);
}

bool PointwiseNode::Add(PointwiseTree& tree, PointwiseTree::Input& result, Added& added)
{
    Settle();
    const int inputCount = m_stage.function->inputs > 1 ? 2 : 1;
    PointwiseTree::Input inputs[2];
    for (int i = 0; i < inputCount; ++i) {
        if (PointwiseNode* child = m_inputs[i].Pending()) {
            // A node reached by two paths is added once, and both readers use the same stage.
            if (const int stage = added.Find(child); stage >= 0) {
                inputs[i] = PointwiseTree::Input{true, stage};
                continue;
            }
            // A failed child may already have put leaves and stages in, so both are restored and
            // the child is drawn to become a leaf. With shaders ready, a chain of ten takes three
            // passes: stages 1 to 8, then 9, then 10.
            const PointwiseTree before = tree;
            const Added addedBefore = added;
            if (child->Add(tree, inputs[i], added))
                continue;
            tree = before;
            added = addedBefore;
            child->Draw();
        }
        if (!tree.AddLeaf(Leaf(m_inputs[i]), true, inputs[i]))
            return false;
    }
    if (added.count >= PointwiseTree::kMaxStages || !tree.AddStage(m_stage, inputs, result))
        return false;
    added.nodes[added.count] = this;
    added.stages[added.count] = result.index;
    ++added.count;
    return true;
}

void PointwiseNode::DrawInto(Texture2D* output, bool scaled)
{
    PointwisePasses* passes = PointwisePasses::Active();
    if (!passes || !m_stage.function || !m_target)
        return;
    const IntSize sampled = scaled ? m_target->size : IntSize(0, 0);
    PointwiseTree tree;
    Added added;
    PointwiseTree::Input root;
    if (Add(tree, root, added) && passes->Draw(tree, output, sampled))
        return;
    DrawStageByStage(output, scaled);
}

void PointwiseNode::DrawStageByStage(Texture2D* output, bool scaled)
{
    Settle();
    PointwisePasses* passes = PointwisePasses::Active();
    PointwiseTree tree;
    PointwiseTree::Input inputs[2], result;
    const int inputCount = m_stage.function->inputs > 1 ? 2 : 1;
    // Sharing stays off so that equal inputs still give the two-leaf shape that Prepare queued.
    for (int i = 0; i < inputCount; ++i)
        tree.AddLeaf(Leaf(m_inputs[i]), false, inputs[i]);
    tree.AddStage(m_stage, inputs, result);
    passes->Draw(tree, output, scaled ? m_target->size : IntSize(0, 0));
}

Texture2D* PointwiseNode::Draw()
{
    DrawInto(m_target, false);
    m_drawn = true;
    return m_target;
}

} // namespace GPU
