// A displayer that shows nothing: it counts its presentations and its
// previews' hand-overs and answers each with what the test scripted (the
// device lost from the n-th one on),
// and can be made in error, as a displayer that failed to set up is, or
// fail for want of memory, as a device made under a cap on memory may.
// ScriptedDisplayers installs a factory in the displayer service that makes
// them and keeps the counts after the render thread deleted the displayer.
//
//     ScriptedDisplayers displayers;
//     displayers.lostOnPresent = 3;    // the third presentation reports -110
//     ... start the engine ...
//     displayers.presents.load()
#pragma once

#include "gpu/display/Displayer.h"
#include "gpu/display/DisplayerService.h"

#include <atomic>
#include <functional>
#include <new>

class ScriptedDisplayers {
public:
    ScriptedDisplayers()
    {
        DisplayerService::GetInstance()->SetDisplayerFactory([this](GPU::Renderer* renderer) -> Displayer* {
            ++made;
            if (refuse)
                return nullptr;
            if (outOfMemory)
                throw std::bad_alloc();
            auto* displayer = new Scripted(renderer, *this);
            if (inError)
                displayer->SetError(GPU::kErrCreation);
            return displayer;
        });
    }
    ScriptedDisplayers(const ScriptedDisplayers&) = delete;
    ScriptedDisplayers& operator=(const ScriptedDisplayers&) = delete;
    ~ScriptedDisplayers()
    {
        if (DisplayerService* service = DisplayerService::PeekInstance())
            service->SetDisplayerFactory(nullptr);
    }

    // Set before the engine starts.
    bool refuse = false;    // the factory makes none
    bool inError = false;   // the displayer reports an error
    bool outOfMemory = false; // the factory throws std::bad_alloc
    int lostOnPresent = 0;  // from this presentation on (from 1), -110; 0 never
    int lostOnHandOver = 0; // from this hand-over of the previews on (from 1), -110; 0 never
    // Runs on the render thread inside each presentation, with its number.
    std::function<void(int)> onPresent;

    std::atomic<int> made{0};
    std::atomic<int> presents{0};
    std::atomic<int> handOvers{0};
    std::atomic<int> deleted{0};

private:
    class Scripted : public Displayer {
    public:
        Scripted(GPU::Renderer* renderer, ScriptedDisplayers& owner)
            : Displayer(renderer, nullptr, nullptr, nullptr), m_owner(owner)
        {
        }
        ~Scripted() override { ++m_owner.deleted; }
        GPU::ErrorCode Present(GPU::Texture2D*, GPU::Texture2D*, GPU::Texture2D*) override
        {
            const int number = ++m_owner.presents;
            if (m_owner.onPresent)
                m_owner.onPresent(number);
            return m_owner.lostOnPresent > 0 && number >= m_owner.lostOnPresent ? GPU::kErrDeviceLost : GPU::kSuccess;
        }
        GPU::ErrorCode HandOverPreviews() override
        {
            const int number = ++m_owner.handOvers;
            return m_owner.lostOnHandOver > 0 && number >= m_owner.lostOnHandOver ? GPU::kErrDeviceLost
                                                                                   : GPU::kSuccess;
        }

    private:
        ScriptedDisplayers& m_owner;
    };
};
