// What the shader-effect file tests share: the library fixture ("res:" on an
// empty temporary folder, a recording trace), effect texts built around a
// body, and reading them as the scan would, with the current file in the
// temporary folder.
#pragma once

#include "tests/effects/LibraryFixture.h"

#include "core/xml/XmlDocument.h"
#include "core/xml/XmlNode.h"
#include "effects/shader/ShaderFXList.h"
#include "effects/shader/ShaderFXReader.h"

#include <memory>
#include <string>
#include <vector>

// The effect of a text's first "shader_fx" element, read as the scan reads
// it; the text must parse.
inline std::unique_ptr<ShaderFXEffect> ReadShaderFXText(const std::wstring& text)
{
    XmlDocument document;
    document.Parse(text.c_str());
    EXPECT_FALSE(document.Error()) << document.ErrorDesc();
    const XmlElement* element = document.FirstChildElement(L"shader_fx");
    EXPECT_NE(element, nullptr);
    return element ? ReadShaderFXEffect(element) : nullptr;
}

struct ShaderFXFixture : LibraryFixture {
    void SetUp() override
    {
        LibraryFixture::SetUp();
        ShaderFXList::SetCurrentFile(dir.WideFile("effect.xml"));
    }
    void TearDown() override
    {
        ShaderFXList::SetCurrentFile(L"");
        LibraryFixture::TearDown();
    }

    static std::wstring Fx(const std::wstring& body,
                           const std::wstring& attributes = L"id='TEST' name='Test' category='Tests'")
    {
        return L"<shader_fx " + attributes + L">" + body + L"</shader_fx>";
    }
    // A body's one pass, drawing the input.
    static std::wstring OnePass(const std::wstring& attributes = L"")
    {
        return L"<passes><pass " + attributes + L"/></passes>";
    }
    // A container of count elements, each the text before, its number and
    // the text after.
    static std::wstring Numbered(const std::wstring& container, const std::wstring& before, const std::wstring& after,
                                 int count)
    {
        std::wstring body = L"<" + container + L">";
        for (int i = 0; i < count; ++i)
            body += before + std::to_wstring(i) + after;
        return body + L"</" + container + L">";
    }
    static std::wstring Repeat(const std::wstring& text, int count)
    {
        std::wstring out;
        for (int i = 0; i < count; ++i)
            out += text;
        return out;
    }

    std::unique_ptr<ShaderFXEffect> Read(const std::wstring& text) { return ReadShaderFXText(text); }
    // Reads a text that must be accepted without a log line.
    std::unique_ptr<ShaderFXEffect> ReadClean(const std::wstring& text)
    {
        trace->Clear();
        auto effect = Read(text);
        EXPECT_NE(effect, nullptr);
        EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{});
        return effect;
    }
    // Reads a text that must be refused with exactly these log lines.
    void ExpectRefused(const std::wstring& text, const std::vector<std::wstring>& lines)
    {
        trace->Clear();
        EXPECT_EQ(Read(text), nullptr);
        EXPECT_EQ(trace->LogLines(), lines);
    }
    void WritePicture(const std::string& name) { WriteBytes(dir.File(name), Bytes{1, 2, 3}); }

    struct RefusalCase {
        const char* what;
        std::wstring text;
        std::vector<std::wstring> lines;
    };
    void ExpectAll(const std::vector<RefusalCase>& cases)
    {
        for (const RefusalCase& c : cases) {
            SCOPED_TRACE(c.what);
            ExpectRefused(c.text, c.lines);
        }
    }
};
