// Offers the analyser's five channels to the controller service under the
// kind "audio": "audio:0:volume", "audio:0:bass", "audio:0:mid",
// "audio:0:high" and "audio:0:basspulse". Each tick's update runs one
// analysis step.
#pragma once

#include "control/ControllerSource.h"

class AudioAnalyzer;

class AudioControllerSource : public ControllerSource {
public:
    explicit AudioControllerSource(AudioAnalyzer* analyzer);

    Channel* GetChannel(const std::wstring& spec) override;
    bool IsAvailable() override { return true; }
    // The analysis reads the program clock itself; time is not used.
    void Update(double time) override;

private:
    AudioAnalyzer* m_analyzer;
};
