// The cameras family: the live cameras, their enumerators and loader, the
// capture devices and the set-up pages. It uses the top of sources/ only.

// A live camera, addressed by the pseudo-path "#camera:" and its name. The
// camera enumerator makes and owns the cameras; the camera loader hands them
// out by name, so a camera is never deleted by whoever opened it.
#pragma once

#include "sources/VisualSource.h"

#include <cstdint>
#include <string>

class Camera : public VisualSource {
public:
    explicit Camera(const std::wstring& name);

    bool IsFileBased() const override { return false; }
    VisualKind GetKind() const override { return VisualKindLive; }

    // Shows the driver's property page of that number (1 filter, 2 capture
    // pin, 3 video input, 4 TV tuner); true when it was shown.
    virtual bool ShowSetupPage(int page) = 0;
    virtual void SetDeinterlacing(bool deinterlacing) = 0;
    // A capture format saved by SaveFormat; true when it was taken.
    virtual bool LoadFormat(const std::uint8_t* bytes, std::int32_t length);
    // Writes the capture format into buffer, length its size on entry and
    // the bytes written on return; a camera without a format writes none.
    virtual bool SaveFormat(std::uint8_t* buffer, std::int32_t& length);
    virtual bool HasSetupPage(int page);

    const std::wstring& GetName() const { return m_name; }
    bool IsDeinterlacing() const { return m_deinterlacing; }
    // Counts every camera made in this run, from 0 (wrapping at 256).
    std::uint8_t GetNumber() const { return m_number; }

protected:
    std::wstring m_name;
    bool m_deinterlacing = false;
    std::uint8_t m_number;
};
