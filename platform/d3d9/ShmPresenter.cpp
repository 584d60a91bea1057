#include "platform/d3d9/ShmPresenter.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

namespace d3d9 {
namespace {

xcb_connection_t* Connection(void* c)
{
    return static_cast<xcb_connection_t*>(c);
}

// Whether pixels of this depth are 32 bits, least significant byte first,
// with the visual's red, green and blue in bytes 2, 1, 0: BGRA bytes as GL
// reads them are then the image as it stands.
bool TakesBgraBytes(xcb_connection_t* c, std::uint8_t depth, xcb_visualid_t visual)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool thirtyTwoBits = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            thirtyTwoBits = f.data->bits_per_pixel == 32;
    if (!thirtyTwoBits)
        return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != depth)
                continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000u &&
                           v.data->green_mask == 0x00FF00u && v.data->blue_mask == 0x0000FFu;
        }
    return false;
}

} // namespace

ShmPresenter::~ShmPresenter()
{
    Close();
}

bool ShmPresenter::Open(NativeWindow window)
{
    Close();
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    m_connection = c;
    m_window = static_cast<std::uint32_t>(window);
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present) {
        Close();
        return false;
    }
    const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(c, m_window);
    const xcb_get_window_attributes_cookie_t attributesAsked = xcb_get_window_attributes(c, m_window);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryAsked, nullptr);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, attributesAsked, nullptr);
    const bool usable = geometry && attributes && TakesBgraBytes(c, geometry->depth, attributes->visual);
    if (usable) {
        m_depth = geometry->depth;
        m_width = geometry->width;
        m_height = geometry->height;
    }
    std::free(geometry);
    std::free(attributes);
    // The segment is attached now, at the window's size, so that a server
    // that cannot reach this process's memory (a remote one) is found out
    // here and not at the first picture.
    const std::size_t bytes = static_cast<std::size_t>(m_width > 0 ? m_width : 1) * (m_height > 0 ? m_height : 1) * 4;
    if (!usable || !Resize(bytes)) {
        Close();
        return false;
    }
    m_gc = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, m_gc, m_window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return true;
}

void ShmPresenter::Close()
{
    xcb_connection_t* c = Connection(m_connection);
    if (!c)
        return;
    // The last picture stays in the window the presenter leaves.
    TakeSize();
    DetachSegment();
    if (m_gc)
        xcb_free_gc(c, m_gc);
    m_gc = 0;
    xcb_disconnect(c);
    m_connection = nullptr;
    m_window = 0;
    m_width = m_height = 0;
}

bool ShmPresenter::Resize(std::size_t bytes)
{
    xcb_connection_t* c = Connection(m_connection);
    DetachSegment();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* memory = shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const std::uint32_t segment = xcb_generate_id(c);
    xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), 1));
    // Marked for removal at once: it goes when the server and this process
    // have both let go, even if the process dies.
    shmctl(id, IPC_RMID, nullptr);
    if (error || xcb_connection_has_error(c)) {
        std::free(error);
        shmdt(memory);
        return false;
    }
    m_segment = segment;
    m_memory = static_cast<std::uint8_t*>(memory);
    m_capacity = bytes;
    return true;
}

void ShmPresenter::DetachSegment()
{
    if (!m_memory)
        return;
    xcb_shm_detach(Connection(m_connection), m_segment);
    shmdt(m_memory);
    m_memory = nullptr;
    m_segment = 0;
    m_capacity = 0;
}

bool ShmPresenter::TakeSize()
{
    xcb_connection_t* c = Connection(m_connection);
    if (!c)
        return false;
    if (!m_sizeAsked)
        return true;
    m_sizeAsked = false;
    xcb_get_geometry_cookie_t asked{m_sizeRequest};
    xcb_generic_error_t* error = nullptr;
    // A window that has gone answers an error: its last size stands.
    if (xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, asked, &error)) {
        m_width = geometry->width;
        m_height = geometry->height;
        std::free(geometry);
    }
    std::free(error);
    return !xcb_connection_has_error(c);
}

std::uint8_t* ShmPresenter::BeginPicture(int width, int height)
{
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || !TakeSize())
        return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    if (bytes > m_capacity && !Resize(bytes))
        return nullptr;
    m_pictureWidth = width;
    m_pictureHeight = height;
    return m_memory;
}

bool ShmPresenter::EndPicture()
{
    xcb_connection_t* c = Connection(m_connection);
    if (!c || !m_memory || m_pictureWidth <= 0)
        return false;
    const auto w = static_cast<std::uint16_t>(m_pictureWidth), h = static_cast<std::uint16_t>(m_pictureHeight);
    xcb_shm_put_image(c, m_window, m_gc, w, h, 0, 0, w, h, 0, 0, m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_segment, 0);
    m_sizeRequest = xcb_get_geometry(c, m_window).sequence;
    m_sizeAsked = true;
    m_pictureWidth = m_pictureHeight = 0;
    // Errors of earlier requests (a window that has gone) arrive as events;
    // nothing else is asked for on this connection.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c))
        std::free(event);
    return xcb_flush(c) > 0 && !xcb_connection_has_error(c);
}

} // namespace d3d9
