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
class Renderer;
class Texture2D;
} // namespace GPU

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

private:
    GPU::Renderer* m_renderer;  // not owned
};
