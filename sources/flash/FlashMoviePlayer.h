// The Flash family: the Flash movie player's shared part, its commands,
// variables and header reader, and the two hosts (ActiveX-style and plug-in)
// with their loaders and threads. It uses the top of sources/ only.

// The common base of the Flash players. A Flash movie is a visual that reacts
// to the performance: while it plays, the player writes named variables into
// it (FlashVariable.h), and a movie that declares "statement" or "text" shows
// the cell's text. The software clock of DumbMoviePlayer turns time into a
// position; each host turns a position into a frame of the movie and carries
// out the four variable operations with its Flash runtime.
//
// Open, SetText and the variable operations run on the thread that executes
// the host's Flash commands; SetParameter may come from any thread.
#pragma once

#include "sources/DumbMoviePlayer.h"
#include "sources/flash/FlashVariable.h"
#include "sources/flash/SwfHeader.h"

#include <cstdint>
#include <string>

class FlashCommand;

class FlashMoviePlayer : public DumbMoviePlayer {
public:
    explicit FlashMoviePlayer(const std::wstring& mediaPath);

    VisualKind GetKind() const override { return VisualKindFlash; }
    std::int32_t GetParameterCount() const override { return m_parameterCount; }
    // Reaches the movie at the next shown position.
    void SetParameter(std::int32_t index, float value) override { m_variables.SetParameter(index, value); }
    // The shared end of every host's open, after the host has loaded the
    // movie and set the duration from its frames: finds which text and
    // duration variables the movie has (a positive "duration" replaces the
    // duration), sends every variable its first value, counts the parameters
    // and opens the clock. True.
    bool Open() override;
    void Close() override {}
    // Nothing for the text last handed over; otherwise stores it and sends it
    // to "statement", else "text"; false when the movie has neither.
    bool SetText(const std::wstring& text) override;
    bool AcceptsText() override { return m_hasStatement || m_hasText; }

    // The host's commands to the movie, each sent through SendCommand.
    virtual bool HasVariable(const std::wstring& name);
    // The text is emptied on failure.
    virtual bool GetVariable(const std::wstring& name, std::wstring& text);
    virtual bool SetVariable(const std::wstring& name, const std::wstring& value);
    virtual bool SetFlashVars(const std::wstring& text);

    // Whether the movie gave its own duration; the hosts then keep it on its
    // first frame and let it animate itself from "position".
    bool HasMovieDuration() const { return m_hasMovieDuration; }
    const std::wstring& GetCellText() const { return m_cellText; }

protected:
    // Runs one command on the host's own thread; its result flag.
    virtual bool SendCommand(FlashCommand& command) = 0;
    FlashVariableSet& GetVariables() { return m_variables; }
    // The duration of frameCount frames at the header's whole rate. Below one
    // frame per second the rate reads 0: the movie then lasts one second a
    // frame.
    static double DurationOfFrames(const SwfHeader& header, std::int32_t frameCount);
    // The frame a position shows: the header's rate times the position,
    // truncated and kept within the movie's frames; always 0 for a movie that
    // gave its own duration, for a rate of 0 and without frames.
    std::int32_t FrameAt(const SwfHeader& header, std::int32_t frameCount, double position) const;

private:
    bool m_hasStatement = false;
    bool m_hasText = false;
    bool m_hasMovieDuration = false;
    std::int32_t m_parameterCount = 0;
    std::wstring m_cellText = L"_TEXT_";
    FlashVariableSet m_variables;
};
