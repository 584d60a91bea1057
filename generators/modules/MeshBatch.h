// Many copies of one shape in one draw. A module that draws the same mesh
// many times a frame (a swarm of spheres, a row of squares, a grid of cubes)
// places each copy with its own matrix instead of drawing it under its own
// world matrix: the batch writes the copies' vertices, each through its
// matrix, into one mesh that is made once and refilled every frame, and
// draws that mesh once through the current world matrix with the shape's
// mapping. Each draw call costs the render thread the device's whole state
// set-up, so one call instead of dozens frees it for the rest of the frame.
//
// The batch keeps the shape's triangles, their order and their winding (a
// strip is joined to the next by triangles of no area, started on the same
// parity), so culling and blending see what a draw per copy gave them; only
// the rounding of the vertex transform differs.
//
// A batch pays for small shapes only: llvmpipe does a copy's vertex and
// triangle work on the calling thread in any case, a draw call costs about
// what placing a hundred vertices does, so copies larger than
// kMaxBatchedVertices are better drawn one by one (see Worthwhile).
//
// Contract: made, filled and drawn on the renderer's thread, inside a
// scene for the draw. The shape must outlive the batch; its mesh is read
// at every placing and its mapping at every draw.
#pragma once

#include "core/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace GPU {
class GraphicalObject;
class Mesh;
class Renderer;
} // namespace GPU

class MeshBatch {
public:
    static constexpr std::size_t kMaxBatchedVertices = 128;
    // Whether copies of that many vertices each gain from a batch.
    static bool Worthwhile(std::size_t verticesPerCopy) { return verticesPerCopy <= kMaxBatchedVertices; }

    MeshBatch();
    ~MeshBatch();
    MeshBatch(const MeshBatch&) = delete;
    MeshBatch& operator=(const MeshBatch&) = delete;

    // Room for count copies of the shape's mesh, with its colours and
    // texture coordinates copied into each. False, leaving the batch empty,
    // when the shape has no mesh, its primitives cannot be joined (only
    // triangle lists and strips can), or the mesh cannot be made. A count
    // of 0 gives an empty batch that draws nothing, and true.
    bool Build(GPU::Renderer* renderer, GPU::GraphicalObject* shape, std::size_t count);
    void Clear();

    std::size_t GetCount() const { return m_count; }
    // The one mesh every copy lies in; null while empty.
    GPU::Mesh* GetMesh() const;

    // Writes copy i's positions: the shape's, moved by shift in x and y
    // first (a textured rectangle's texel offset, added as its own draw
    // would add it), then through matrix (row vectors, as the world matrix
    // takes them); its normals go through the inverse transpose of the
    // matrix's upper 3x3, as the lighting does with the world matrix.
    void Place(std::size_t i, const Matrix4x4& matrix, const Vector2& shift = Vector2(0, 0));
    // The shape's vertex colours copied into every copy again.
    void CopyColours();
    // Sends the vertices to the device and draws every copy at once with
    // the shape's mapping under the current matrices and states.
    void Draw();

private:
    GPU::GraphicalObject* m_shape = nullptr;
    std::unique_ptr<GPU::GraphicalObject> m_batch; // owns the mesh
    std::size_t m_count = 0;
    std::size_t m_vertices = 0; // of one copy
};
