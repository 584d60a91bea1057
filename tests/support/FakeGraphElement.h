// A graph element for tests: one output pin first, then as many input pins
// as asked, a shared call log, a texture it lends on Process (or the
// texture of its first input when it has none), and switches that make
// its set-up, start or frame fail.
//
//     std::vector<std::string> log;
//     auto* source = new FakeGraphElement("src", log, 0, &picture);
//     auto* sink = new FakeGraphElement("out", log, 1);
//     sink->output = true;
//     Pin::Connect(sink->Input(0), source->Output());
#pragma once

#include "engine/graph/BitmapPin.h"
#include "engine/graph/GraphElement.h"
#include "gpu/textures/Texture.h"

#include <stdexcept>
#include <string>
#include <vector>

class FakeGraphElement : public GraphElement {
public:
    FakeGraphElement(std::string name, std::vector<std::string>& log, int inputs = 0, GPU::Texture2D* lends = nullptr)
        : name(std::move(name)), lends(lends), m_log(log)
    {
        m_output = AddBitmapPin(Pin::kOutput);
        for (int i = 0; i < inputs; ++i)
            m_inputs.push_back(AddBitmapPin(Pin::kInput));
    }

    BitmapPin* Output() const { return m_output; }
    BitmapPin* Input(int i) const { return m_inputs.at(i); }

    bool CreateGPUResources(GPU::Renderer*) override
    {
        Record("gpu");
        return !failGpu;
    }
    void ReleaseGPUResources() override { Record("release"); }
    bool Start(const double& t) override
    {
        Record("start " + std::to_string(t));
        return !failStart;
    }
    void Stop() override { Record("stop"); }
    void SetTime(const double& t) override
    {
        time = t;
        Record("time");
    }
    void Process() override
    {
        Record("process");
        ++processed;
        if (throwOnProcess)
            throw std::runtime_error("fake element failed");
        // What the inputs read during this frame, for the tests to compare.
        seen.clear();
        for (BitmapPin* in : m_inputs)
            seen.push_back(in->GetTexture());
        m_output->SetTexture(lends ? lends : (seen.empty() ? nullptr : seen.front()));
    }
    void EndFrame() override { Record("end"); }
    bool IsOutput() override { return output; }

    std::string name;
    GPU::Texture2D* lends;  // not owned
    bool output = false;
    bool failGpu = false;
    bool failStart = false;
    bool throwOnProcess = false;
    int processed = 0;
    double time = -1.0;
    std::vector<GPU::Texture2D*> seen;

private:
    void Record(const std::string& what) { m_log.push_back(name + " " + what); }

    BitmapPin* m_output;
    std::vector<BitmapPin*> m_inputs;
    std::vector<std::string>& m_log;
};
