/*
 * Plays a movie through its variables: Open finds out which ones exist, and SetText later writes
 * to the one found then, so Open has to run first.
 */
#include "sources/FlashMoviePlayer.h"

#include "core/NumberReader.h"

FlashMoviePlayer::FlashMoviePlayer(const std::wstring& mediaPath) : DumbMoviePlayer(mediaPath), m_variables(this) {}

bool FlashMoviePlayer::Open()
{
    m_variables.ResetProbes();
    // Stands for the text already shown: setting exactly this text right after Open writes
    // nothing.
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
    m_variables.Update(0);
    m_parameterCount = m_variables.CountParameters();
    return DumbMoviePlayer::Open();
}

bool FlashMoviePlayer::SetText(const std::wstring& text)
{
    if (text == m_cellText)
        return true;
    // Kept before the write, so the same text set again returns true without another try, even
    // when this call returns false.
    m_cellText = text;
    if (m_hasStatement)
        return SetVariable(L"statement", text);
    if (m_hasText)
        return SetVariable(L"text", text);
    return false;
}
