// A transition for tests that draws nothing and keeps what each Render call
// received, so that a test sees which pictures and position reach it.
//
//     RecordingTransition transition;
//     blender->SetTransition(&transition);
//     ... run a frame ...
//     transition.renders.back().b  // the over picture the blender handed on
#pragma once

#include "effects/transitions/TransitionEffect.h"

#include <vector>

class RecordingTransition : public TransitionEffect {
public:
    struct Call {
        GPU::Renderer* renderer;
        GPU::Texture2D* output;
        GPU::Texture2D* a;
        GPU::Texture2D* b;
        float position;
        Vector2 from;
        Vector2 to;
    };

    explicit RecordingTransition(const wchar_t* name = L"Recording") : TransitionEffect(name, 0) {}

    bool Render(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* a, GPU::Texture2D* b, float position,
                Vector2 from, Vector2 to) override
    {
        renders.push_back(Call{renderer, output, a, b, position, from, to});
        return true;
    }
    bool CreateGPUResources(GPU::Renderer*) override { return true; }
    void ReleaseGPUResources() override {}

    std::vector<Call> renders;
};
