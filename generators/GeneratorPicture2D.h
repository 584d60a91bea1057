// A still picture of a generator, loaded from a file beside the generator
// files. The file opens with the GPU resources, at its natural size whatever
// the output sizers say; each Start makes one texture of its frame, which
// stays unchanged until Stop.
#pragma once

#include "core/files/Path.h"
#include "generators/GeneratorTexture2D.h"

#include <memory>

class VisualSource;

class GeneratorPicture2D : public GeneratorTexture2D {
public:
    // Named and given its file by Parse.
    GeneratorPicture2D() = default;
    GeneratorPicture2D(std::wstring name, const Path& file);
    ~GeneratorPicture2D() override;

    // A `picture` element: its `name`, and its `file` under "gen:", whatever
    // it names (the file is opened with the GPU resources). False, logged,
    // when either is missing.
    bool Parse(const XmlElement* element) override;

    // Opens the file; false (and a debug-trace line) when no loader does.
    bool CreateGPUResources(GPU::Renderer* renderer) override;
    // Deletes the texture, then closes and deletes the source.
    void ReleaseGPUResources() override;
    // False without a source; otherwise true, with a texture when the
    // source's frame could be uploaded.
    bool Start() override;
    void Stop() override;

    Path& GetFile() { return m_file; }
    VisualSource* GetSource() const { return m_source.get(); }

protected:
    Path m_file;

private:
    std::unique_ptr<VisualSource> m_source;
};
