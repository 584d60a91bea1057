/*
 * Gives a camera its pseudo-path and its running number, and holds the answers of a camera without
 * a capture format or set-up pages.
 */
#include "sources/cameras/Camera.h"

#include <atomic>

namespace {
std::atomic<std::uint8_t> g_camerasMade{0};
}

Camera::Camera(const std::wstring& name) : m_name(name), m_number(g_camerasMade.fetch_add(1))
{
    SetPath(Path(L"#camera:" + name));
}

bool Camera::LoadFormat(const std::uint8_t*, std::int32_t)
{
    return true;
}

bool Camera::SaveFormat(std::uint8_t*, std::int32_t& length)
{
    length = 0;
    return true;
}

bool Camera::HasSetupPage(int)
{
    return false;
}
