// The named variables through which a running Flash movie follows the
// performance: the play position, the speed, the tempo and the beat, audio
// levels, the cell's parameters and spectrum bands.
//
// Each variable asks the movie once, after every reset, whether it exists; a
// variable the movie lacks is never sent. After a reset the first value goes
// out whatever it is, and afterwards only changes do, so a per-frame update
// costs nothing for what did not move. Values are sent as text: floats with
// three decimals, integers in decimal, booleans as "1" or "0".
//
// Threads: everything here runs on the thread that executes the player's
// Flash commands, except FlashVariableSet::SetParameter, which only stores a
// value that the next Update reads and may come from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Channel;
class FlashMoviePlayer;

class FlashVariable {
public:
    FlashVariable(FlashMoviePlayer* player, const std::wstring& name);
    virtual ~FlashVariable() = default;
    FlashVariable(const FlashVariable&) = delete;
    FlashVariable& operator=(const FlashVariable&) = delete;

    // Asks the player whether the movie has the variable and keeps the answer.
    virtual bool Probe();
    // The movie is asked again before the next send; the last values stay.
    virtual void ResetProbe() { m_probed = false; }
    virtual bool IsProbed() const { return m_probed; }
    virtual bool Exists() const { return m_exists; }

    // Send the value when it differs from the last one of its type (or is the
    // first since a reset) and the movie has the variable.
    virtual void SetBool(bool value);
    virtual void SetText(const std::wstring& text);
    virtual void SetInt(std::int32_t value);
    virtual void SetFloat(float value);

    // The same decision; "name=value&" goes on the end of flashVars instead.
    virtual void AppendBool(bool value, std::wstring& flashVars);
    virtual void AppendText(const std::wstring& text, std::wstring& flashVars);
    virtual void AppendInt(std::int32_t value, std::wstring& flashVars);
    virtual void AppendFloat(float value, std::wstring& flashVars);

    const std::wstring& GetName() const { return m_name; }

private:
    // Steps common to every send: probe when needed, stop for a missing
    // variable or an unchanged value; false when nothing is to go out.
    template <class T> bool ShouldSend(const T& value, T& last);
    // Sets the variable, or appends it to flashVars when that is given.
    void Deliver(const std::wstring& text, std::wstring* flashVars);

    std::wstring m_name;
    bool m_probed = false;
    bool m_exists = false;
    float m_lastFloat = -1.0f;
    std::int32_t m_lastInt = -1;
    std::wstring m_lastText = L"not initialized";
    bool m_lastBool = false;
    FlashMoviePlayer* m_player;  // not owned
};

// A variable that follows a controller channel, found once at construction;
// without a channel it is never sent.
class ChannelFlashVariable : public FlashVariable {
public:
    ChannelFlashVariable(FlashMoviePlayer* player, const std::wstring& name, const std::wstring& address);
    Channel* GetChannel() const { return m_channel; }

private:
    Channel* m_channel;  // not owned, may be null
};

// One of the cell's numeric parameters, numbered from 1.
class ParameterFlashVariable : public FlashVariable {
public:
    ParameterFlashVariable(FlashMoviePlayer* player, std::int32_t number);
    std::int32_t GetNumber() const { return m_number; }
    float GetValue() const { return m_value.load(); }
    void SetValue(float value) { m_value.store(value); }

private:
    std::int32_t m_number;
    std::atomic<float> m_value{0};
};

// One of nine equal bands of the audio spectrum.
class FFTFlashVariable : public FlashVariable {
public:
    static constexpr std::int32_t kBandCount = 9;

    FFTFlashVariable(FlashMoviePlayer* player, std::int32_t bandIndex);
    std::int32_t GetBandIndex() const { return m_bandIndex; }
    // The band's mean level (0 to 1) in a spectrum of bytes: count / 9
    // entries from bandIndex x that; 0 when the bands are empty.
    float GetLevel(const std::uint8_t* spectrum, std::int32_t count) const;

private:
    std::int32_t m_bandIndex;
};

class FlashVariableSet {
public:
    static constexpr std::int32_t kParameterCount = 8;

    explicit FlashVariableSet(FlashMoviePlayer* player);
    ~FlashVariableSet();
    FlashVariableSet(const FlashVariableSet&) = delete;
    FlashVariableSet& operator=(const FlashVariableSet&) = delete;

    void ResetProbes();
    // Pushes the current values, with time as the play position in seconds.
    void Update(double time);
    // Present parameter variables counted from parameter1 up to the first
    // one the movie lacks.
    std::int32_t CountParameters() const;
    // index 0 is parameter1; 8 and above (and negatives) change nothing.
    void SetParameter(std::int32_t index, float value);

private:
    FlashVariable m_position;
    FlashVariable m_movieSpeed;
    FlashVariable m_tempo;
    FlashVariable m_beatTime;
    FlashVariable m_beatCount;
    // Destroyed in reverse: the spectrum, the parameters, the channels, then
    // the fixed five.
    std::vector<std::unique_ptr<ChannelFlashVariable>> m_channels;
    std::vector<std::unique_ptr<ParameterFlashVariable>> m_parameters;
    std::vector<std::unique_ptr<FFTFlashVariable>> m_spectrum;
    // Counts the beats from construction; never reset.
    std::int32_t m_beatCounter = 0;
    // The latest spectrum, copied once per update into storage kept between
    // updates.
    std::vector<std::uint8_t> m_spectrumCopy;
    FlashMoviePlayer* m_player;  // not owned
};
