/*
 * Draws a rectangle built from the current Pos, Size and Rotation values. Draw computes four
 * corners around the centre, turns them, and hands them to the base class for upload between
 * BeginDraw and EndDraw.
 */
#include "effects/animation/AnimationItemQuadProcessor.h"

#include <cmath>

AnimationItemQuadProcessor::AnimationItemQuadProcessor(GPU::Renderer* owner, Animation* shared,
                                                       AnimationItem* described, std::unique_ptr<GPU::GPUSurface> drawn)
    : AnimationQuadItemProcessor(owner, shared, described, std::move(drawn)),
      m_pos(FindProperty(L"Pos")->value),
      m_size(FindProperty(L"Size")->value),
      m_rotation(FindProperty(L"Rotation")->value)
{
}

void AnimationItemQuadProcessor::Draw()
{
    if (!BeginDraw())
        return;
    const Vector3& pos = m_pos.vector3;
    const float w = m_size.vector2.x / 2, h = m_size.vector2.y / 2;
    const float left = pos.x - w, right = pos.x + w, bottom = pos.y - h, top = pos.y + h;
    // Left top, left bottom, right top, right bottom: the surface's vertex order, which
    // WriteCorners copies unchanged.
    Vector3 corners[4] = {{left, top, pos.z}, {left, bottom, pos.z}, {right, top, pos.z}, {right, bottom, pos.z}};
    const Vector3& angles = m_rotation.vector3;
    const float ca = std::cos(angles.x), sa = std::sin(angles.x);
    const float cb = std::cos(angles.y), sb = std::sin(angles.y);
    const float cc = std::cos(angles.z), sc = std::sin(angles.z);
    // Angles are in radians. Each turn computes both new coordinates before storing either, since
    // both need the old pair. As Pos is already included, a quarter turn about z carries a centre
    // at (0.5, 0) to (0, 0.5).
    for (Vector3& p : corners) {
        float y = p.y * ca - p.z * sa, z = p.y * sa + p.z * ca;
        p.y = y, p.z = z;
        float x = p.x * cb - p.z * sb;
        z = p.x * sb + p.z * cb;
        p.x = x, p.z = z;
        x = p.x * cc - p.y * sc;
        y = p.x * sc + p.y * cc;
        p.x = x, p.y = y;
    }
    WriteCorners(corners);
    EndDraw();
}
