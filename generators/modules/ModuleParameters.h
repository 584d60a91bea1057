// A module's parameters as one table: each row names a `parameter` of the
// pass and says what its text sets, and the module's SetParameter does what
// the row of the name says. The kinds of row:
//   Setting        the text parsed into a typed setting; taken whatever it
//                  reads (the setting keeps what it could read)
//   CheckedSetting the same, refused when the text does not read whole
//   Texture        the texture of that name in the generator's lists, the
//                  setting cleared first; refused when there is none
//   AnyTexture     the same, taken when there is none (the module then
//                  refuses to start)
//   Camera         the camera of that name; refused when there is none
//   Word           one of the row's words, kept as its index; refused for
//                  any other text
#pragma once

#include "generators/GeneratorModule.h"
#include "generators/GeneratorParameter.h"

#include <cstddef>
#include <cstdint>
#include <string>

class GeneratorCamera;
class GeneratorTexture;

// The words of "face_visibility", in the order of the GPU layer's cull modes
// (clockwise, counter-clockwise, none).
inline constexpr const wchar_t* kFaceVisibilityWords[] = {L"front", L"back", L"front_and_back"};

class ModuleParameter {
public:
    static ModuleParameter Setting(const wchar_t* name, GeneratorParameter& setting)
    {
        ModuleParameter row(name, kSetting);
        row.m_setting = &setting;
        return row;
    }
    static ModuleParameter CheckedSetting(const wchar_t* name, GeneratorParameter& setting)
    {
        ModuleParameter row = Setting(name, setting);
        row.m_kind = kCheckedSetting;
        return row;
    }
    static ModuleParameter Texture(const wchar_t* name, GeneratorTexture*& texture)
    {
        ModuleParameter row(name, kTexture);
        row.m_texture = &texture;
        return row;
    }
    static ModuleParameter AnyTexture(const wchar_t* name, GeneratorTexture*& texture)
    {
        ModuleParameter row = Texture(name, texture);
        row.m_kind = kAnyTexture;
        return row;
    }
    static ModuleParameter Camera(const wchar_t* name, GeneratorCamera*& camera)
    {
        ModuleParameter row(name, kCamera);
        row.m_camera = &camera;
        return row;
    }
    template <std::size_t N>
    static ModuleParameter Word(const wchar_t* name, const wchar_t* const (&words)[N], std::int32_t& index)
    {
        ModuleParameter row(name, kWord);
        row.m_words = words;
        row.m_wordCount = N;
        row.m_index = &index;
        return row;
    }

    // Does what the row says with the text; false refuses the parameter.
    bool Set(GeneratorModuleProcessor& processor, const std::wstring& value) const
    {
        switch (m_kind) {
        case kSetting: m_setting->Parse(value); return true;
        case kCheckedSetting: return m_setting->Parse(value);
        case kTexture:
        case kAnyTexture:
            *m_texture = nullptr;
            return processor.FindTexture(value, *m_texture) || m_kind == kAnyTexture;
        case kCamera: return processor.FindCamera(value, *m_camera);
        case kWord:
            for (std::size_t i = 0; i < m_wordCount; ++i)
                if (value == m_words[i]) {
                    *m_index = std::int32_t(i);
                    return true;
                }
            return false;
        }
        return false;
    }

    // The row of the table that names the parameter, or null.
    template <std::size_t N> static const ModuleParameter* Find(const ModuleParameter (&rows)[N], const std::wstring& name)
    {
        for (const ModuleParameter& row : rows)
            if (name == row.m_name)
                return &row;
        return nullptr;
    }

    // What a module without further parameters answers: the row's answer,
    // or false for a name no row has.
    template <std::size_t N>
    static bool SetIn(const ModuleParameter (&rows)[N], GeneratorModuleProcessor& processor, const std::wstring& name,
                      const std::wstring& value)
    {
        const ModuleParameter* row = Find(rows, name);
        return row && row->Set(processor, value);
    }

private:
    enum Kind { kSetting, kCheckedSetting, kTexture, kAnyTexture, kCamera, kWord };

    ModuleParameter(const wchar_t* name, Kind kind) : m_name(name), m_kind(kind) {}

    const wchar_t* m_name;
    Kind m_kind;
    GeneratorParameter* m_setting = nullptr;
    GeneratorTexture** m_texture = nullptr;
    GeneratorCamera** m_camera = nullptr;
    const wchar_t* const* m_words = nullptr;
    std::size_t m_wordCount = 0;
    std::int32_t* m_index = nullptr;
};
