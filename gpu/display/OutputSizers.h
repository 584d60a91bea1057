// The output sizers, one per kind of visual. Each passes the visual's size
// through the engine preferences so that pictures fit the card and the
// output. No mutable state after construction: callable from the
// user-interface thread and the project-loading thread.
#pragma once

#include "gpu/display/VisualSizer.h"

#include <string>

// Integer settings the Flash sizer reads once and writes back when missing
// (the settings store).
class IntegerSettings {
public:
    // True and the value when the key holds an integer.
    virtual bool GetInt(const std::wstring& key, int& value) = 0;
    virtual bool SetInt(const std::wstring& key, int value) = 0;

protected:
    ~IntegerSettings() = default;
};

// The integer settings of the settings store (SetupData).
class SetupDataSettings final : public IntegerSettings {
public:
    bool GetInt(const std::wstring& key, int& value) override;
    bool SetInt(const std::wstring& key, int value) override;
};

// The visual keeps its own size as far as the card allows.
class MovieSizer final : public VisualSizer {
public:
    void Adjust(std::int32_t& width, std::int32_t& height) override;
};

// Limited to the output size, then to the card.
class ImageSizer final : public VisualSizer {
public:
    void Adjust(std::int32_t& width, std::int32_t& height) override;
};

// Flash movies render at the output size scaled down to fit the Flash
// maximum ("MAXFLASHWIDTH" by "MAXFLASHHEIGHT", 800 by 600 unless set, at
// least 8 each); the size passed in is ignored. The width stays a multiple
// of 4 whenever it is scaled.
class FlashSizer final : public VisualSizer {
public:
    // Reads the maximum from settings (null keeps the defaults); a missing
    // key is written back with its default.
    explicit FlashSizer(IntegerSettings* settings);
    void Adjust(std::int32_t& width, std::int32_t& height) override;
    std::int32_t GetMaxWidth() const { return m_maxWidth; }
    std::int32_t GetMaxHeight() const { return m_maxHeight; }

private:
    std::int32_t m_maxWidth = 800;
    std::int32_t m_maxHeight = 600;
};

// Clamped to the card, then to 1920 a side.
class GeneratorSizer final : public VisualSizer {
public:
    void Adjust(std::int32_t& width, std::int32_t& height) override;
};
