/*
 * Opens a device node once, in the constructor, and keeps the descriptor until the destructor
 * closes it; the methods send their ioctls through Ask on that one descriptor. When the open fails
 * or the path is refused, m_fd stays -1 and the methods return false. Controls and inputs are
 * listed by asking for one after another until the driver refuses. GetTuner and SetFrequency both
 * go through FindTuner first, since the driver counts frequencies in a unit that depends on the
 * tuner.
 */
#include "platform/dshow/V4l2Device.h"

#include "platform/dshow/CaptureDevicesInternal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace dshow {

namespace {

// A signal can break off an ioctl with EINTR; asking again keeps that from looking like a refusal,
// which would end the listing loops early.
int Ask(int fd, unsigned long request, void* argument)
{
    int result;
    do
        result = ioctl(fd, request, argument);
    while (result < 0 && errno == EINTR);
    return result;
}

// A name that fills its whole field may lack a terminating zero, so the length is bounded by the
// field's size.
std::wstring Name(const unsigned char* text, std::size_t size)
{
    return Widen(std::string(reinterpret_cast<const char*>(text), strnlen(reinterpret_cast<const char*>(text), size))
                     .c_str());
}

} // namespace

V4l2Device::V4l2Device(const std::wstring& devicePath)
{
    // Only device nodes: the path comes from the device monitor.
    const std::string path = Narrow(devicePath);
    // Searching backwards from position 0 matches at the very start only: "/dev/video0" passes,
    // "/tmp/dev/video0" does not.
    if (path.rfind("/dev/", 0) == 0)
        m_fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

V4l2Device::~V4l2Device()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool V4l2Device::GetControls(std::vector<CaptureControl>& controls)
{
    controls.clear();
    if (m_fd < 0)
        return false;
    v4l2_queryctrl query = {};
    // With this flag the driver answers with the next control above the given id, so the flag
    // alone gives the first one.
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (Ask(m_fd, VIDIOC_QUERYCTRL, &query) == 0) {
        const std::uint32_t id = query.id;
        // The driver has overwritten the id with the one it found. The flag must go back on before
        // any `continue` below, or a skipped control would be asked for forever.
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
        const std::uint32_t type = query.type;
        const auto cls = V4L2_CTRL_ID2CLASS(id);
        if ((query.flags & V4L2_CTRL_FLAG_DISABLED) || (cls != V4L2_CTRL_CLASS_USER && cls != V4L2_CTRL_CLASS_CAMERA))
            continue;
        CaptureControl control;
        switch (type) {
        case V4L2_CTRL_TYPE_INTEGER: control.kind = CaptureControl::Kind::Integer; break;
        case V4L2_CTRL_TYPE_BOOLEAN: control.kind = CaptureControl::Kind::Boolean; break;
        case V4L2_CTRL_TYPE_MENU:
        case V4L2_CTRL_TYPE_INTEGER_MENU: control.kind = CaptureControl::Kind::Menu; break;
        default: continue;
        }
        control.id = id;
        control.name = Name(query.name, sizeof query.name);
        control.minimum = query.minimum;
        control.maximum = query.maximum;
        control.step = query.step > 0 ? query.step : 1;
        control.defaultValue = query.default_value;
        control.readOnly = (query.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_GRABBED)) != 0;
        if (control.kind == CaptureControl::Kind::Menu) {
            // A menu may have gaps, which the driver refuses. Values are stored beside names for
            // that reason: a range of 0 to 3 without 2 gives 0, 1, 3, so a list position is not a
            // menu value.
            for (std::int32_t item = query.minimum; item <= query.maximum; ++item) {
                v4l2_querymenu menu = {};
                menu.id = id;
                menu.index = std::uint32_t(item);
                if (Ask(m_fd, VIDIOC_QUERYMENU, &menu) != 0)
                    continue;
                control.itemValues.push_back(item);
                if (type == V4L2_CTRL_TYPE_INTEGER_MENU)
                    control.itemNames.push_back(std::to_wstring(menu.value));
                else
                    control.itemNames.push_back(Name(menu.name, sizeof menu.name));
            }
            if (control.itemValues.empty())
                continue;
        }
        v4l2_control value = {};
        value.id = id;
        // A control whose value can't be read is still listed, with its default.
        control.value = Ask(m_fd, VIDIOC_G_CTRL, &value) == 0 ? value.value : control.defaultValue;
        controls.push_back(control);
    }
    return true;
}

bool V4l2Device::SetControl(std::uint32_t id, std::int32_t value)
{
    if (m_fd < 0)
        return false;
    v4l2_control control = {};
    control.id = id;
    control.value = value;
    return Ask(m_fd, VIDIOC_S_CTRL, &control) == 0;
}

bool V4l2Device::GetInputs(std::vector<CaptureInput>& inputs, int& current)
{
    inputs.clear();
    current = 0;
    if (m_fd < 0)
        return false;
    for (std::uint32_t index = 0;; ++index) {
        v4l2_input input = {};
        input.index = index;
        if (Ask(m_fd, VIDIOC_ENUMINPUT, &input) != 0)
            break;
        inputs.push_back({Name(input.name, sizeof input.name), input.type == V4L2_INPUT_TYPE_TUNER});
    }
    int selected = 0;
    // If the driver can't tell the selected input, `current` stays 0 and the call still succeeds.
    if (Ask(m_fd, VIDIOC_G_INPUT, &selected) == 0)
        current = selected;
    return true;
}

bool V4l2Device::SetInput(int input)
{
    return m_fd >= 0 && Ask(m_fd, VIDIOC_S_INPUT, &input) == 0;
}

bool V4l2Device::FindTuner(std::uint32_t& index, std::uint32_t& type, std::int64_t& unitTenths)
{
    if (m_fd < 0)
        return false;
    for (std::uint32_t i = 0;; ++i) {
        v4l2_input input = {};
        input.index = i;
        if (Ask(m_fd, VIDIOC_ENUMINPUT, &input) != 0)
            return false;
        if (input.type != V4L2_INPUT_TYPE_TUNER)
            continue;
        v4l2_tuner tuner = {};
        // The tuner has its own number, which need not equal the input's index.
        tuner.index = input.tuner;
        if (Ask(m_fd, VIDIOC_G_TUNER, &tuner) != 0)
            return false;
        index = input.tuner;
        type = tuner.type;
        // Units of 62.5 Hz for a tuner that says so, else of 62.5 kHz.
        unitTenths = (tuner.capability & V4L2_TUNER_CAP_LOW) ? 625 : 625000;
        return true;
    }
}

bool V4l2Device::GetTuner(CaptureTuner& tuner)
{
    std::uint32_t index = 0, type = 0;
    std::int64_t tenths = 0;
    if (!FindTuner(index, type, tenths))
        return false;
    v4l2_tuner t = {};
    t.index = index;
    v4l2_frequency f = {};
    f.tuner = index;
    if (Ask(m_fd, VIDIOC_G_TUNER, &t) != 0 || Ask(m_fd, VIDIOC_G_FREQUENCY, &f) != 0)
        return false;
    // Tenths of a hertz keep 62.5 Hz a whole number; the division comes last to lose as little as
    // possible. A reading of 704 in 62.5 kHz units is 704 * 625000 / 10 = 44000000 Hz.
    tuner.low = std::int64_t(t.rangelow) * tenths / 10;
    tuner.high = std::int64_t(t.rangehigh) * tenths / 10;
    // Rounded down to 62 for the 62.5 Hz unit, so multiples of the step drift from the tuner's
    // real positions.
    tuner.step = tenths / 10;
    tuner.frequency = std::int64_t(f.frequency) * tenths / 10;
    return true;
}

bool V4l2Device::SetFrequency(std::int64_t frequency)
{
    std::uint32_t index = 0, type = 0;
    std::int64_t tenths = 0;
    if (!FindTuner(index, type, tenths))
        return false;
    v4l2_frequency f = {};
    f.tuner = index;
    f.type = type;
    // Half a unit is added to round to the nearest: 44040000 Hz in 62.5 kHz units gives 440712500
    // / 625000 = 705, which is 44062500 Hz.
    f.frequency = std::uint32_t((frequency * 10 + tenths / 2) / tenths);
    return Ask(m_fd, VIDIOC_S_FREQUENCY, &f) == 0;
}

} // namespace dshow
