/*
 * Prepares a loaded Flash movie for playing and turns each variable operation into a command for
 * the host. Open asks the movie what it declares, and the flags it sets later steer SetText and
 * FrameAt. The variable set calls back into HasVariable and SetVariable, which each build a
 * FlashCommand on the stack and pass it to the host's SendCommand.
 */
#include "sources/flash/FlashMoviePlayer.h"

#include "core/text/NumberReader.h"
#include "sources/flash/FlashCommand.h"

#include <cmath>

FlashMoviePlayer::FlashMoviePlayer(const std::wstring& mediaPath) : DumbMoviePlayer(mediaPath), m_variables(this) {}

bool FlashMoviePlayer::Open()
{
    m_variables.ResetProbes();
    // Forgetting the last cell text lets the same text be sent again after the movie is reopened.
    m_cellText = L"_TEXT_";
    m_hasStatement = HasVariable(L"statement");
    m_hasText = HasVariable(L"text");
    m_hasMovieDuration = false;
    if (HasVariable(L"duration")) {
        std::wstring text;
        GetVariable(L"duration", text);
        // Only a finite positive number makes a duration; anything else
        // keeps the one from the frame count.
        const double duration = ReadFiniteDouble(text.c_str());
        if (duration > 0) {
            m_hasMovieDuration = true;
            SetDuration(duration);
        }
    }
    // This update probes the parameters, and the count below reads what the probes found, so the
    // order matters.
    m_variables.Update(0);
    m_parameterCount = m_variables.CountParameters();
    return DumbMoviePlayer::Open();
}

bool FlashMoviePlayer::SetText(const std::wstring& text)
{
    if (text == m_cellText)
        return true;
    m_cellText = text;
    if (m_hasStatement)
        return SetVariable(L"statement", text);
    if (m_hasText)
        return SetVariable(L"text", text);
    return false;
}

double FlashMoviePlayer::DurationOfFrames(const SwfHeader& header, std::int32_t frameCount)
{
    // At 12 frames per second, 60 frames last 5 seconds.
    const double rate = header.frameRate;
    return rate > 0 ? double(frameCount) / rate : double(frameCount);
}

std::int32_t FlashMoviePlayer::FrameAt(const SwfHeader& header, std::int32_t frameCount, double position) const
{
    if (m_hasMovieDuration || frameCount < 1)
        return 0;
    // Clamped while still floating point, so that a huge or undefined
    // position cannot overflow the conversion.
    double frame = std::trunc(double(header.frameRate) * position);
    // Written as a negation so that NaN, which fails every comparison, also ends at frame 0.
    if (!(frame >= 0))
        frame = 0;
    // With 100 frames, a computed frame of 100 or more becomes 99.
    if (frame >= double(frameCount))
        frame = double(frameCount - 1);
    return std::int32_t(frame);
}

bool FlashMoviePlayer::HasVariable(const std::wstring& name)
{
    FlashCommand command(this, FlashCommandHasVariable);
    command.SetText(name);
    return SendCommand(command);
}

bool FlashMoviePlayer::GetVariable(const std::wstring& name, std::wstring& text)
{
    FlashCommand command(this, FlashCommandGetVariable);
    command.SetText(name);
    SendCommand(command);
    // The text alone decides success, so a variable with an empty value reads as a failure.
    const wchar_t* value = command.GetResultText();
    text = value ? value : L"";
    return value != nullptr;
}

bool FlashMoviePlayer::SetVariable(const std::wstring& name, const std::wstring& value)
{
    FlashCommand command(this, FlashCommandSetVariable);
    command.SetNameAndValue(name, value);
    return SendCommand(command);
}

bool FlashMoviePlayer::SetFlashVars(const std::wstring& text)
{
    FlashCommand command(this, FlashCommandSetFlashVars);
    command.SetText(text);
    return SendCommand(command);
}
