// A video4linux2 device node opened for its settings alone (no streaming):
// its controls, inputs and tuner. Every call opens the node, asks and closes
// it again, so nothing is held while the capture graph has the device.
#pragma once

#include "platform/dshow/CaptureSettings.h"

#include <string>
#include <vector>

namespace dshow {

class V4l2Device {
public:
    explicit V4l2Device(const std::wstring& devicePath);
    ~V4l2Device();
    V4l2Device(const V4l2Device&) = delete;
    V4l2Device& operator=(const V4l2Device&) = delete;

    // User and camera controls of the kinds the pages show (integers,
    // booleans and menus); disabled ones are left out.
    bool GetControls(std::vector<CaptureControl>& controls);
    bool SetControl(std::uint32_t id, std::int32_t value);
    bool GetInputs(std::vector<CaptureInput>& inputs, int& current);
    bool SetInput(int input);
    // The first tuner of the device, in hertz.
    bool GetTuner(CaptureTuner& tuner);
    bool SetFrequency(std::int64_t frequency);

private:
    // The first tuner's index and type, and the size of its frequency unit
    // in tenths of a hertz (625 or 625000); false without a tuner.
    bool FindTuner(std::uint32_t& index, std::uint32_t& type, std::int64_t& unitTenths);

    int m_fd = -1;
};

} // namespace dshow
