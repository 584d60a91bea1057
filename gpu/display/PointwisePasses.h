// Runs of pointwise stages drawn as one pass. A stage is pointwise when each
// output pixel depends only on the same pixel of its one or two input
// pictures and on constants of the frame: a negative, a contrast, a blend
// of two pictures. A chain of such stages (a deck effect, the cross-fade
// and the final contrast) then needs no target between its stages: one
// pixel shader, composed here from the stages' functions, computes the
// whole chain and rounds each former stage's result as an 8-bit target
// would have stored and given it back, so the pass gives the pixels of the
// stage-by-stage passes (on this rasteriser, exactly).
//
// Shaders are translated on a worker thread: a tree whose shader is not
// there yet, or failed, is drawn stage by stage, each stage through the
// one-stage shader of its function, with the same arithmetic. A function is
// offered for deferral only once its one-stage shader has been translated
// (Prepare), so that stage by stage is always possible.
//
// Contract: one instance per engine start, made and deleted on the render
// thread (Create, Release), which alone draws; the worker only translates.
#pragma once

#include "core/ValueTypes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace GPU {

class GPUSurface;
class PixelShaderHLSL;
class Renderer;
class ShaderProgramHLSL;
class Texture2D;

// A stage's arithmetic: an HLSL function "float4 name(float4 a, float4 b,
// float4 k)" of the stage's input pictures at the pixel (b is a again for a
// one-input stage) and its constants. Static data: the name identifies the
// text.
struct PointwiseFunction {
    const char* name;
    int inputs;  // 1 or 2
    const char* text;
};

// A picture that a stage keeps from frame to frame (an accumulator), owned
// by the stage's processor: `function` of the stage's inputs and constants
// gives its new value at the pixel, which goes into `target` once a frame.
// The pass that computes the stage writes it at the same time (a second
// output) where it can: into a target of the target's size, unscaled.
// Once written, the stage reads the new picture: its function becomes
// `after` and its first input `target`. A processor whose picture was not
// written by the end of the frame writes it itself.
struct PointwiseSideOutput {
    const PointwiseFunction* function = nullptr;
    Texture2D* target = nullptr;
    const PointwiseFunction* after = nullptr;
    bool written = false;
};

// A stage of one frame: its function and this frame's constants, and what
// it keeps, if anything.
struct PointwiseStage {
    const PointwiseFunction* function = nullptr;
    float constants[4] = {0, 0, 0, 0};
    PointwiseSideOutput* side = nullptr;
};

// What one pass draws: stages in drawing order, each reading textures
// (leaves) or stages before it.
struct PointwiseTree {
    static constexpr int kMaxStages = 8;
    // A mapping holds at most seven stages.
    static constexpr int kMaxLeaves = 7;
    struct Input {
        bool stage = false;  // an earlier stage, else a leaf
        int index = 0;
    };
    struct Node {
        PointwiseStage stage;
        Input inputs[2];
    };

    Node nodes[kMaxStages];
    int stageCount = 0;
    Texture2D* leaves[kMaxLeaves] = {};
    int leafCount = 0;
    // The one stage whose kept picture the pass writes as its second
    // output, or -1: the first stage added with a side output not written.
    int sideStage = -1;

    // A leaf for the texture, shared with an equal one when `share`; false
    // when the tree has no room left.
    bool AddLeaf(Texture2D* texture, bool share, Input& input);
    // A stage over the inputs (the second ignored for a one-input function);
    // false when the tree has no room left.
    bool AddStage(const PointwiseStage& stage, const Input* inputs, Input& result);
};

class PointwisePasses {
public:
    // The instance of the running engine, or null (before a start, below
    // GPU level 2, or with deferral switched off).
    static PointwisePasses* Active();
    // Whether engines started from now on draw pointwise runs in one pass
    // (on by default); off, every stage draws its own pass as it always did.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();
    // Makes the instance for the renderer when enabled and at GPU level 2 or
    // above; false when it cannot be made (nothing is then deferred).
    static bool Create(Renderer* renderer);
    // Waits for the worker and deletes the instance and its shaders.
    static void Release();

    // Whether stages of the function may be deferred: true once its
    // one-stage shaders are translated. The first call queues them.
    bool Prepare(const PointwiseFunction& function);

    // Draws the tree into the target (null: the back buffer), over the
    // whole of it. With a sampled size the target is smaller than the
    // pictures the tree reads, and each of its pixels shows the pixel that
    // a nearest-texel scaling of a target of the sampled size would pick
    // there. A tree's side output is written too (and marked so) where the
    // target has its size, unscaled, and its shader is ready; otherwise the
    // pass leaves it. False, drawing nothing, while the tree's shader is
    // not ready or when it failed: the caller draws stage by stage then.
    bool Draw(const PointwiseTree& tree, Texture2D* target, IntSize sampledSize = IntSize(0, 0));

    // For tests, set before the engine starts: every translation is done
    // before the draw or offer that needs it returns (so that which frames
    // are drawn in one pass does not depend on the worker's pace), and the
    // shaders of trees of more than one stage fail.
    static void SetTestControls(bool synchronous, bool failLongerTrees);

    // Passes drawn and shapes whose shader failed, for tests.
    int GetPassCount() const { return m_passes; }
    int GetFailedShapes() const;

    // The text of the shader for a tree's shape (with its side output when
    // `side`), for tests.
    static std::string Compose(const PointwiseTree& tree, bool scaled, bool side = false);

    ~PointwisePasses();

private:
    enum ShapeState : int { kQueued = 0, kTranslated = 1, kBuilt = 2, kFailed = 3 };
    struct Shape {
        std::string key;
        std::string text;
        std::atomic<int> state{kQueued};
        std::unique_ptr<PixelShaderHLSL> shader;
        std::unique_ptr<ShaderProgramHLSL> program;
        // Uploaded at each binding: the stages' constants, then the scaling.
        float constants[(PointwiseTree::kMaxStages + 1) * 4] = {};
        int constantCount = 0;
        int stageCount = 0;
    };

    explicit PointwisePasses(Renderer* renderer);
    bool MakeSurfaces();
    // The key of a tree's shape into m_key; its length.
    std::string_view Key(const PointwiseTree& tree, bool scaled, bool side);
    Shape* Find(std::string_view key) const;
    Shape* Queue(std::string_view key, const PointwiseTree& tree, bool scaled, bool side);
    // The shape of the tree, built; null while it is not ready or failed.
    Shape* ReadyShape(const PointwiseTree& tree, bool scaled, bool side);
    // The shape's state, once translated when the test controls ask for it.
    int StateOf(Shape& shape);
    // Builds the shader and program of a translated shape; false if failed.
    bool Build(Shape& shape);
    void Translate();

    static constexpr std::size_t kMaxShapes = 128;

    Renderer* m_renderer;
    std::vector<std::unique_ptr<Shape>> m_shapes;  // reserved: never moves
    std::unique_ptr<GPUSurface> m_surfaces[PointwiseTree::kMaxLeaves];  // by leaf count - 1
    char m_key[512] = {};
    int m_passes = 0;

    std::mutex m_lock;  // guards the queue and the stop flag
    std::condition_variable m_wake;
    std::condition_variable m_translated;
    std::deque<Shape*> m_queue;
    bool m_stop = false;
    std::thread m_worker;
};

} // namespace GPU
