// One running instance of an effect on the GPU: it owns the GPU objects of
// that instance and draws one output picture per frame from one input
// texture and the current parameter values.
//
// Contract: render thread only. Start once (false: the owner deletes the
// processor and shows its input), then per frame SetTime, Process and
// EndFrame, and Stop at the end. Process reads parameter i only when the
// count exceeds i and takes 0 for the others; false means nothing was
// drawn and the caller shows its input unchanged. The output is a render
// target and never the input. The engine's elements drive processors only
// through the non-virtual fronts, which use the processor's own renderer.
#pragma once

namespace GPU {
struct Picture;
struct PointwiseFunction;
struct PointwiseStage;
class Renderer;
class Texture2D;
} // namespace GPU

// How a processor offers this frame's picture to an element that draws runs
// of pointwise stages in one pass.
enum class PointwiseOffer {
    None,       // it draws through Process as always
    Unchanged,  // it shows its input unchanged (where Process returns false)
    Stage,      // it is the stage it describes, drawn later by the element
};

class Processor {
public:
    explicit Processor(GPU::Renderer* renderer) : m_renderer(renderer) {}
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;
    virtual ~Processor() = default;

    virtual bool Start(GPU::Renderer* renderer, const double& startTime) = 0;
    virtual void Stop() = 0;
    virtual void SetTime(const double& time) = 0;
    virtual bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                         const float* parameters) = 0;
    virtual void EndFrame() = 0;

    bool StartWithRenderer(const double& startTime) { return Start(m_renderer, startTime); }
    bool ProcessWithRenderer(GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                             const float* parameters)
    {
        return Process(m_renderer, output, input, parameterCount, parameters);
    }
    // Instead of Process, at GPU level 2 and above while pointwise passes
    // run: the frame's picture as a pointwise stage, with the frame work
    // Process would do (a processor that must draw, such as an accumulator,
    // draws then). On entry inputs[0] is the input as lent, maybe a stage
    // not drawn yet; for Stage the processor fills the stage and the
    // pictures it reads into inputs. The default offers nothing.
    virtual PointwiseOffer OfferPointwise(GPU::Renderer* renderer, int parameterCount, const float* parameters,
                                          GPU::Picture* inputs, GPU::PointwiseStage& stage);
    PointwiseOffer OfferPointwiseWithRenderer(int parameterCount, const float* parameters, GPU::Picture* inputs,
                                              GPU::PointwiseStage& stage)
    {
        return OfferPointwise(m_renderer, parameterCount, parameters, inputs, stage);
    }
    // An element that reads the picture through Result may let a processor
    // that keeps its pictures in targets of its own hand the last one on,
    // instead of copying it into the output.
    void SetHandOnAllowed(bool allowed) { m_handOnAllowed = allowed; }
    // Where the picture of the last Process that returned true lies: the
    // output, or with hand-on allowed a target of the processor's own, left
    // as it is until its next Process.
    virtual GPU::Texture2D* Result(GPU::Texture2D* output) { return output; }
    void StopForward() { Stop(); }
    void SetTimeForward(const double& time) { SetTime(time); }
    void EndFrameForward() { EndFrame(); }

    GPU::Renderer* GetRenderer() const { return m_renderer; }

    // Parameter `index` of a Process call, 0 beyond the count.
    static float Parameter(int index, int count, const float* parameters)
    {
        return index < count && parameters ? parameters[index] : 0.0f;
    }
    // Whether a texture may be drawn from: present and not in error.
    static bool IsUsable(const GPU::Texture2D* texture);
    // Whether stages of the function may be offered now (pointwise passes
    // running and its shaders ready).
    static bool CanOffer(const GPU::PointwiseFunction& function);

protected:
    bool IsHandOnAllowed() const { return m_handOnAllowed; }

private:
    GPU::Renderer* m_renderer;  // not owned
    bool m_handOnAllowed = false;
};
