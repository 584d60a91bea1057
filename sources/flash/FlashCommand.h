// One call on a Flash player, packed so that another thread can have it run
// where the Flash runtime lives. A record lives on the sender's stack for the
// duration of one call; its result stays false unless the command sets it,
// so a command that fails on an exception reports false.
#pragma once

#include <cstdint>
#include <string>

class FlashMoviePlayer;

enum FlashCommandCode : std::int32_t {
    FlashCommandOpen = 1,
    FlashCommandClose = 2,
    FlashCommandStart = 3,
    FlashCommandStop = 4,
    FlashCommandGoToPosition = 5,  // argument: the position in seconds
    FlashCommandHasVariable = 9,   // text: the variable's name
    FlashCommandGetVariable = 10,  // text: the name; the value comes back as the result text
    FlashCommandSetVariable = 11,  // name and value
    FlashCommandSetFlashVars = 12, // text: the FlashVars text
    FlashCommandQuit = 13,         // the plug-in thread's end; no player
};

class FlashCommand {
public:
    FlashCommand(FlashMoviePlayer* player, FlashCommandCode code) : m_code(code), m_player(player) {}

    FlashMoviePlayer* GetPlayer() const { return m_player; }
    FlashCommandCode GetCode() const { return m_code; }
    double GetArgument() const { return m_argument; }
    void SetArgument(double argument) { m_argument = argument; }
    const std::wstring& GetText() const { return m_text; }
    void SetText(const std::wstring& text) { m_text = text; }
    void SetNameAndValue(const std::wstring& name, const std::wstring& value)
    {
        m_name = name;
        m_value = value;
    }
    void GetNameAndValue(std::wstring& name, std::wstring& value) const
    {
        name = m_name;
        value = m_value;
    }
    bool GetResult() const { return m_result; }
    void SetResult(bool result) { m_result = result; }
    void SetResultText(const std::wstring& text) { m_resultText = text; }
    // Null when the result text is empty.
    const wchar_t* GetResultText() const { return m_resultText.empty() ? nullptr : m_resultText.c_str(); }

private:
    double m_argument = 0;
    std::wstring m_text;
    std::wstring m_name;
    std::wstring m_value;
    bool m_result = false;
    std::wstring m_resultText;
    FlashCommandCode m_code;
    FlashMoviePlayer* m_player;  // not owned
};
