// A fake movie player (on the software clock of FakeMoviePlayer) that notes
// what a user asks of it: every speed, play state, text and volume it is given, each
// texture taken (and whether the frame lock was held for it), the frame
// locks, and the clock steps. Its texture is one the test lends (null by
// default) and its readiness is the test's to set: taking the texture takes
// the ready frame. It can throw from its start, as a broken decoder might.
#pragma once

#include "tests/support/FakeMoviePlayer.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace GPU {
class Texture2D;
class Renderer;
} // namespace GPU

class RecordingMoviePlayer : public FakeMoviePlayer {
public:
    using FakeMoviePlayer::FakeMoviePlayer;

    bool Start() override
    {
        if (throwOnStart)
            throw std::runtime_error("the decoder would not start");
        return FakeMoviePlayer::Start();
    }
    void Advance(const double& time) override
    {
        if (throwOnAdvance)
            throw std::runtime_error("the decoder failed");
        steps.push_back(time);
        FakeMoviePlayer::Advance(time);
    }
    void SetSpeed(float speed) override
    {
        speeds.push_back(speed);
        FakeMoviePlayer::SetSpeed(speed);
    }
    bool SetPlayState(PlayState state) override
    {
        states.push_back(state);
        return FakeMoviePlayer::SetPlayState(state);
    }
    bool SetText(const std::wstring& text) override
    {
        texts.push_back(text);
        return true;
    }
    bool AcceptsText() override { return true; }
    void SetVolume(float volume) override
    {
        volumes.push_back(volume);
        FakeMoviePlayer::SetVolume(volume);
    }
    bool IsFrameReady() override { return frameReady; }
    GPU::Texture2D* GetTexture(GPU::Renderer*) override
    {
        ++fetches;
        if (!locked)
            ++fetchesUnlocked;
        frameReady = false;
        return texture;
    }
    void LockFrame() override
    {
        FakeMoviePlayer::LockFrame();
        locked = true;
        ++locks;
    }
    void UnlockFrame() override
    {
        locked = false;
        ++unlocks;
        FakeMoviePlayer::UnlockFrame();
    }

    // Forgets what was noted so far.
    void ClearRecords()
    {
        speeds.clear();
        states.clear();
        texts.clear();
        volumes.clear();
        steps.clear();
        fetches = fetchesUnlocked = locks = unlocks = 0;
    }

    bool throwOnStart = false;
    bool throwOnAdvance = false;
    bool frameReady = false;
    GPU::Texture2D* texture = nullptr; // lent by the test
    std::vector<float> speeds;
    std::vector<PlayState> states;
    std::vector<std::wstring> texts;
    std::vector<float> volumes;
    std::vector<double> steps;
    int fetches = 0, fetchesUnlocked = 0, locks = 0, unlocks = 0;

private:
    bool locked = false;
};
