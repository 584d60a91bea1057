/*
 * Composes the HLSL of a stage tree, has it translated in the background and draws it as one pass.
 * Draw and Prepare reduce a tree to a text key and look up a shape by it; an unknown key is
 * composed and queued for the worker, which marks the shape translated or failed. The render
 * thread builds the shader and program on first use. The list of shapes is changed by the render
 * thread alone, and a failed shape stays failed until Release.
 */
#include "gpu/display/PointwisePasses.h"

#include "core/Trace.h"
#include "gpu/GPULevelService.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/Renderer.h"
#include "gpu/d3d/ShaderHLSL.h"
#include "gpu/shaders/ShaderParameter.h"
#include "gpu/d3d/ShaderProgramHLSL.h"
#include "gpu/textures/Texture.h"
#include "platform/d3d9/ShaderCompiler.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace GPU {
namespace {

constexpr const char* kProfile = "ps_2_0";
constexpr std::int32_t kLevel = 2;

PointwisePasses* g_active = nullptr;
std::atomic<bool> g_enabled{true};
std::atomic<bool> g_synchronous{false};
std::atomic<bool> g_failLongerTrees{false};

const Blending kReplace(kBlendAdd, kFactorOne, kFactorZero);

} // namespace

// With sharing, a texture read by two stages takes one sampler. Callers turn sharing off to keep a
// function's inputs as separate leaves even when the textures are equal.
bool PointwiseTree::AddLeaf(Texture2D* texture, bool share, Input& input)
{
    if (share)
        for (int i = 0; i < leafCount; ++i)
            if (leaves[i] == texture) {
                input = Input{false, i};
                return true;
            }
    if (leafCount >= kMaxLeaves)
        return false;
    leaves[leafCount] = texture;
    input = Input{false, leafCount++};
    return true;
}

// Inputs must name leaves or stages already added, because Compose declares r0, r1 and so on in
// index order. A full tree or a null function is refused with the tree unchanged.
bool PointwiseTree::AddStage(const PointwiseStage& stage, const Input* inputs, Input& result)
{
    if (stageCount >= kMaxStages || !stage.function)
        return false;
    Node& node = nodes[stageCount];
    node.stage = stage;
    node.inputs[0] = inputs[0];
    // A one-input stage gets its first input twice, so Compose and Key can write two arguments for
    // each stage.
    node.inputs[1] = stage.function->inputs > 1 ? inputs[1] : inputs[0];
    if (sideStage < 0 && stage.side && !stage.side->written && stage.side->function && stage.side->target)
        sideStage = stageCount;
    result = Input{true, stageCount++};
    return true;
}

PointwisePasses* PointwisePasses::Active()
{
    return g_active;
}

void PointwisePasses::SetEnabled(bool enabled)
{
    g_enabled = enabled;
}

bool PointwisePasses::IsEnabled()
{
    return g_enabled;
}

void PointwisePasses::SetTestControls(bool synchronous, bool failLongerTrees)
{
    g_synchronous = synchronous;
    g_failLongerTrees = failLongerTrees;
}

int PointwisePasses::StateOf(Shape& shape)
{
    if (g_synchronous) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_translated.wait(lock, [&shape] { return shape.state.load() != kQueued; });
    }
    return shape.state.load();
}

bool PointwisePasses::Create(Renderer* renderer)
{
    Release();
    GPULevelService* level = GPULevelService::PeekInstance();
    if (!g_enabled || !renderer || !level || level->GetLevel() < kLevel)
        return false;
    std::unique_ptr<PointwisePasses> passes(new (std::nothrow) PointwisePasses(renderer));
    if (!passes || !passes->MakeSurfaces())
        return false;
    // Started only after the surfaces are made. The raw pointer stays valid for the thread because
    // the destructor joins it before the members go.
    passes->m_worker = std::thread([raw = passes.get()] { raw->Translate(); });
    g_active = passes.release();
    return true;
}

void PointwisePasses::Release()
{
    delete g_active;
    g_active = nullptr;
}

PointwisePasses::PointwisePasses(Renderer* renderer) : m_renderer(renderer)
{
    m_shapes.reserve(kMaxShapes);
}

// Stop wins over a filled queue: the worker finishes the translation in hand and leaves the rest.
// The join must come before the shapes go, as the worker holds a bare pointer to one.
PointwisePasses::~PointwisePasses()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    // Programs go before the shaders they hold.
    for (auto& shape : m_shapes) {
        shape->program.reset();
        shape->shader.reset();
    }
}

bool PointwisePasses::MakeSurfaces()
{
    for (int leaves = 1; leaves <= PointwiseTree::kMaxLeaves; ++leaves) {
        std::unique_ptr<GPUSurface> surface(new (std::nothrow) GPUSurface(
            m_renderer, std::uint8_t(leaves), MeshArraysConfiguration(false, false, {2}), Vector2(1, 1)));
        if (!IsSound(surface.get()))
            return false;
        m_surfaces[leaves - 1] = std::move(surface);
    }
    return true;
}

// Only the tree's structure enters the text, not the stages' constant values, so frames with other
// constants can reuse the shader. It needs at least one stage, since the shown result is the last
// one.
std::string PointwisePasses::Compose(const PointwiseTree& tree, bool scaled, bool side)
{
    side = side && tree.sideStage >= 0;
    const PointwiseFunction* sideFunction = side ? tree.nodes[tree.sideStage].stage.side->function : nullptr;
    std::string text;
    char line[160];
    for (int i = 0; i < tree.leafCount; ++i) {
        std::snprintf(line, sizeof line, "sampler2D s%d : register(s%d);\n", i, i);
        text += line;
    }
    // Queue works out constantCount by the same sum, and the two must agree. The largest is 8 + 1
    // = 9, the size of Shape's constants in float4s.
    const int constants = tree.stageCount + (scaled ? 1 : 0);
    std::snprintf(line, sizeof line, "float4 k[%d];\n", constants);
    text += line;
    // What an 8-bit target gives back of a value stored where a stage's
    // pass would have stored its result: the nearest step (round takes a
    // tie to the even one, as the rasteriser does), read as step x (1 / 255).
    text += "float4 q(float4 x) { return round(saturate(x) * 255.0) * (1.0 / 255.0); }\n";
    for (int j = 0; j < tree.stageCount; ++j) {
        const PointwiseFunction* function = tree.nodes[j].stage.function;
        bool seen = false;
        // A function used by several stages is written once, as defining it again in HLSL would be
        // an error. Sameness is judged by the address of the PointwiseFunction.
        for (int i = 0; i < j && !seen; ++i)
            seen = tree.nodes[i].stage.function == function;
        if (!seen) {
            text += function->text;
            text += "\n";
        }
    }
    bool sideSeen = false;
    for (int j = 0; j < tree.stageCount && sideFunction; ++j)
        sideSeen = sideSeen || tree.nodes[j].stage.function == sideFunction;
    if (sideFunction && !sideSeen) {
        text += sideFunction->text;
        text += "\n";
    }
    if (side)
        text += "struct Outputs { float4 shown : COLOR0; float4 kept : COLOR1; };\n"
                "Outputs main(float2 uv : TEXCOORD0)\n{\n";
    else
        text += "float4 main(float2 uv : TEXCOORD0) : COLOR\n{\n";
    // With 5 sampled pixels on a target of 3, target pixel 2 gives floor(2 x 5 / 3) = 3 and reads
    // at (3 + 0.5) / 5 = 0.7.
    if (scaled) {
        // k[last]: the sampled size, then the target's. The target's pixel
        // d shows pixel d * sampled / target (integer division) of the
        // sampled picture, at that pixel's centre.
        std::snprintf(line, sizeof line,
                      "    float4 z = k[%d];\n"
                      "    uv = (floor(floor(uv * z.zw) * z.xy / z.zw) + 0.5) / z.xy;\n",
                      constants - 1);
        text += line;
    }
    for (int i = 0; i < tree.leafCount; ++i) {
        std::snprintf(line, sizeof line, "    float4 t%d = tex2D(s%d, uv);\n", i, i);
        text += line;
    }
    const auto name = [](const PointwiseTree::Input& input) {
        return std::string(input.stage ? "r" : "t") + std::to_string(input.index);
    };
    // Two stages come out as "float4 r0 = q(f(t0, t1, k[0]));" and "float4 r1 = g(r0, r0, k[1]);".
    // The last stage goes without q because the target does the rounding when it stores the value.
    for (int j = 0; j < tree.stageCount; ++j) {
        const PointwiseTree::Node& node = tree.nodes[j];
        const bool last = j + 1 == tree.stageCount;
        text += "    float4 r" + std::to_string(j) + " = " + (last ? "" : "q(") + node.stage.function->name + "(" +
                name(node.inputs[0]) + ", " + name(node.inputs[1]) + ", k[" + std::to_string(j) + "])" +
                (last ? "" : ")") + ";\n";
    }
    if (side) {
        // The kept picture as its stage's own function reads its inputs.
        const PointwiseTree::Node& node = tree.nodes[tree.sideStage];
        text += std::string("    Outputs o;\n    o.shown = r") + std::to_string(tree.stageCount - 1) + ";\n" +
                "    o.kept = " + sideFunction->name + "(" + name(node.inputs[0]) + ", " + name(node.inputs[1]) +
                ", k[" + std::to_string(tree.sideStage) + "]);\n    return o;\n}\n";
        return text;
    }
    text += "    return r" + std::to_string(tree.stageCount - 1) + ";\n}\n";
    return text;
}

// Two leaves blended give "2:overblend(t0,t1)", with S in front when scaled, and "+0:" and the
// side function's name behind when stage 0 keeps a picture. The view points into m_key and lasts
// until the next call. A key that does not fit gives an empty view, as a cut one could match
// another tree.
std::string_view PointwisePasses::Key(const PointwiseTree& tree, bool scaled, bool side)
{
    side = side && tree.sideStage >= 0;
    std::size_t length = 0;
    const auto put = [&](const char* text) {
        const std::size_t n = std::strlen(text);
        if (length + n >= sizeof m_key)
            return false;
        std::memcpy(m_key + length, text, n);
        length += n;
        return true;
    };
    char part[32];
    std::snprintf(part, sizeof part, "%s%d:", scaled ? "S" : "", tree.leafCount);
    bool fits = put(part);
    for (int j = 0; j < tree.stageCount && fits; ++j) {
        const PointwiseTree::Node& node = tree.nodes[j];
        std::snprintf(part, sizeof part, "(%c%d,%c%d)", node.inputs[0].stage ? 'r' : 't', node.inputs[0].index,
                      node.inputs[1].stage ? 'r' : 't', node.inputs[1].index);
        fits = put(node.stage.function->name) && put(part);
    }
    if (side && fits) {
        std::snprintf(part, sizeof part, "+%d:", tree.sideStage);
        fits = put(part) && put(tree.nodes[tree.sideStage].stage.side->function->name);
    }
    return fits ? std::string_view(m_key, length) : std::string_view();
}

PointwisePasses::Shape* PointwisePasses::Find(std::string_view key) const
{
    for (const auto& shape : m_shapes)
        if (shape->key == key)
            return shape.get();
    return nullptr;
}

// Shapes are not evicted, so after 128 of them a new tree gets null for as long as the instance
// lives. Text and counts are filled in before queuing, as the worker reads them without the lock.
PointwisePasses::Shape* PointwisePasses::Queue(std::string_view key, const PointwiseTree& tree, bool scaled,
                                               bool side)
{
    if (m_shapes.size() >= kMaxShapes)
        return nullptr;
    auto shape = std::make_unique<Shape>();
    shape->key = std::string(key);
    shape->text = Compose(tree, scaled, side);
    shape->constantCount = tree.stageCount + (scaled ? 1 : 0);
    shape->stageCount = tree.stageCount;
    Shape* queued = shape.get();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_shapes.push_back(std::move(shape));
        m_queue.push_back(queued);
    }
    m_wake.notify_one();
    return queued;
}

// The lock is held only to take a shape and to set its state, so the render thread can queue more
// while a shader compiles.
void PointwisePasses::Translate()
{
    for (;;) {
        Shape* shape = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            shape = m_queue.front();
            m_queue.pop_front();
        }
        // The translation is kept by text: the render thread's compile of
        // the same text later finds it done.
        d3d9::Buffer* code = nullptr;
        d3d9::Buffer* messages = nullptr;
        d3d9::ConstantTable* constants = nullptr;
        d3d9::Result result = d3d9::kFail;
        if (!g_failLongerTrees || shape->stageCount <= 1)
            result = d3d9::CompileShader(shape->text.data(), shape->text.size(), nullptr, nullptr, "main", kProfile, 0,
                                         &code, &messages, &constants);
        if (result != d3d9::kOk && messages)
            TraceDebugNarrow("pointwise pass shader: %s", static_cast<const char*>(messages->GetBufferPointer()));
        for (d3d9::Unknown* object : {static_cast<d3d9::Unknown*>(code), static_cast<d3d9::Unknown*>(messages),
                                      static_cast<d3d9::Unknown*>(constants)})
            if (object)
                object->Release();
        {
            // The state is atomic, yet it changes under the lock: otherwise the change could fall
            // between StateOf's check and its sleep, and the wake-up would be lost.
            std::lock_guard<std::mutex> lock(m_lock);
            shape->state = result == d3d9::kOk ? kTranslated : kFailed;
        }
        m_translated.notify_all();
    }
}

// Runs on the render thread for a translated shape, with the profile that the worker compiled for;
// keep it equal to kProfile. On failure the program goes before its shader, and the failed state
// keeps ReadyShape from trying again.
bool PointwisePasses::Build(Shape& shape)
{
    // The composed text is ASCII.
    shape.shader.reset(CreatePixelShaderHLSL(m_renderer, std::wstring(shape.text.begin(), shape.text.end()), L"ps_2_0"));
    if (shape.shader && !shape.shader->errorFlag)
        shape.program.reset(CreatePixelShaderProgramHLSL(shape.shader.get()));
    if (!shape.program || shape.program->errorFlag) {
        shape.program.reset();
        shape.shader.reset();
        shape.state = kFailed;
        return false;
    }
    shape.shader->SetParameter(ShaderFloat4Array(L"k", shape.constants, std::uint32_t(shape.constantCount)));
    shape.state = kBuilt;
    return true;
}

// Queues a plain and a scaled one-stage shape, the two that stage-by-stage drawing can ask for.
// The loop goes on when the first is not ready, so one call queues both. Each function thus uses
// two of the 128 shapes.
bool PointwisePasses::Prepare(const PointwiseFunction& function)
{
    bool ready = true;
    for (const bool scaled : {false, true}) {
        PointwiseTree tree;
        PointwiseTree::Input inputs[2];
        // Null textures will do, because the key holds leaf numbers and not textures. Sharing must
        // be off: two nulls would merge into "1:name(t0,t0)", not the "2:name(t0,t1)" that drawing
        // looks for.
        tree.AddLeaf(nullptr, false, inputs[0]);
        if (function.inputs > 1)
            tree.AddLeaf(nullptr, false, inputs[1]);
        PointwiseStage stage;
        stage.function = &function;
        PointwiseTree::Input result;
        tree.AddStage(stage, inputs, result);
        const std::string_view key = Key(tree, scaled, false);
        Shape* shape = Find(key);
        if (!shape)
            shape = Queue(key, tree, scaled, false);
        const int state = shape ? StateOf(*shape) : kFailed;
        ready = ready && (state == kTranslated || state == kBuilt);
    }
    return ready;
}

int PointwisePasses::GetFailedShapes() const
{
    int failed = 0;
    for (const auto& shape : m_shapes)
        failed += shape->state == kFailed ? 1 : 0;
    return failed;
}

PointwisePasses::Shape* PointwisePasses::ReadyShape(const PointwiseTree& tree, bool scaled, bool side)
{
    const std::string_view key = Key(tree, scaled, side);
    if (key.empty())
        return nullptr;
    Shape* shape = Find(key);
    // A shape queued just now is taken as not ready and the call returns at once, except in
    // synchronous mode, where StateOf waits for it.
    if (!shape && (!(shape = Queue(key, tree, scaled, side)) || !g_synchronous))
        return nullptr;
    const int state = StateOf(*shape);
    if (state == kQueued || state == kFailed || (state == kTranslated && !Build(*shape)))
        return nullptr;
    return shape;
}

bool PointwisePasses::Draw(const PointwiseTree& tree, Texture2D* target, IntSize sampledSize)
{
    // An empty tree would index m_surfaces[-1] below and has no result to return.
    if (tree.stageCount <= 0 || tree.leafCount <= 0)
        return false;
    const bool scaled = sampledSize.width > 0 && sampledSize.height > 0;
    const IntSize size = target ? target->size : m_renderer->GetBackBufferSize();
    // The kept picture goes out beside the shown one only pixel for pixel.
    PointwiseSideOutput* side = tree.sideStage >= 0 ? tree.nodes[tree.sideStage].stage.side : nullptr;
    // Direct3D 9 wants both render targets of one size, and one texture cannot take both outputs.
    if (side && (scaled || side->target->size.width != size.width || side->target->size.height != size.height ||
                 side->target == target))
        side = nullptr;
    // The shader with the second output is tried first; while it is not ready, the one without it
    // can still draw, and the side picture is left unwritten.
    Shape* shape = side ? ReadyShape(tree, scaled, true) : nullptr;
    if (!shape) {
        side = nullptr;
        shape = ReadyShape(tree, scaled, false);
    }
    if (!shape)
        return false;
    // Constants are not part of the key, so a shape found again still holds those of an earlier
    // draw. With three stages they fill floats 0 to 11, and the scaling goes to 12 to 15, which
    // the shader reads as k[3].
    for (int j = 0; j < tree.stageCount; ++j)
        std::memcpy(shape->constants + 4 * j, tree.nodes[j].stage.constants, sizeof(float) * 4);
    if (scaled) {
        float* z = shape->constants + 4 * tree.stageCount;
        z[0] = float(sampledSize.width);
        z[1] = float(sampledSize.height);
        z[2] = float(size.width);
        z[3] = float(size.height);
    }
    GPUSurface& surface = *m_surfaces[tree.leafCount - 1];
    try {
        if (target)
            m_renderer->BeginSceneOnTexture(target);
        else
            m_renderer->BeginSceneOnBackBuffer();
        if (side && m_renderer->SetSecondTarget(side->target) != kSuccess) {
            // Drawn without it: the processor writes its picture itself.
            side = nullptr;
            m_renderer->EndScene();
            shape = ReadyShape(tree, scaled, false);
            if (!shape)
                return false;
            if (target)
                m_renderer->BeginSceneOnTexture(target);
            else
                m_renderer->BeginSceneOnBackBuffer();
        }
        m_renderer->Enable(kStateDepthTest, false);
        m_renderer->SetBlending(kReplace);
        // A leaf of the size the pixels are computed at is read at its texel
        // centres, where the nearest texel is what the linear filter gives:
        // the cheaper filter draws the same pixels.
        const IntSize computed = scaled ? sampledSize : size;
        for (int i = 0; i < tree.leafCount; ++i) {
            Texture2D* leaf = tree.leaves[i];
            const bool exact = leaf && leaf->size.width == computed.width && leaf->size.height == computed.height;
            const std::int32_t filter = exact ? kFilterPoint : kFilterLinear;
            surface.GetMapping()->SetFiltering(std::uint8_t(i), Filtering(filter, filter));
            surface.SetTexture(std::uint8_t(i), leaf);
        }
        // A program that will not bind is marked failed, so ReadyShape turns the shape down from
        // the next draw on.
        if (m_renderer->BindProgram(shape->program.get()) != kSuccess) {
            m_renderer->EndScene();
            shape->state = kFailed;
            return false;
        }
        surface.Draw();
        m_renderer->EndScene();
        // Marked only after the scene has ended: if something throws earlier, the picture counts
        // as unwritten and its processor still writes it.
        if (side)
            side->written = true;
    } catch (...) {
        TraceDebug(L"Exception trapped drawing a pointwise pass");
        if (m_renderer->IsInsideScene())
            m_renderer->EndScene();
    }
    ++m_passes;
    return true;
}

} // namespace GPU
