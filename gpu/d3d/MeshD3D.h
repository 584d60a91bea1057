// The mesh on the Direct3D-shaped device: a dynamic, write-only vertex
// buffer (and index buffer) in the flexible vertex format that the
// configuration gives: position; normal; packed ARGB colour; then the
// texture-coordinate sets in order, each its own 1 to 3 floats. The sets
// that reach the device are those before the first set without an array
// (0 or 4 and more dimensions), at most 8, so that the format never claims
// room the vertices do not have.
//
// Every update rewrites the whole vertex buffer under a discarding lock,
// because such a lock gives no old content back; a failing lock leaves the
// buffer as it was. Interleaved meshes keep float colours in their image,
// so their records are converted into device vertices in the same way.
#pragma once

#include "gpu/drawing/Mesh.h"
#include "platform/d3d9/Types.h"

namespace d3d9 {
class Device;
class IndexBuffer;
class VertexBuffer;
} // namespace d3d9

namespace GPU {

class MeshD3D : public Mesh {
public:
    // In error with -2 when the renderer has no device or the device
    // objects cannot be made; the arrays exist all the same.
    MeshD3D(Renderer* owner, bool interleaved, bool indexed, std::int32_t vertexCount, std::int32_t indexCount,
            PrimitiveType type, const MeshArraysConfiguration& configuration);
    ~MeshD3D() override;

    void UpdatePositions() override;
    void UpdateColors() override;
    void UpdateNormals() override;
    void UpdateIndices() override;
    void UpdateTextureCoordinates(std::uint8_t set) override;
    void UpdateInterleavedVertices() override;
    // -100 when the format is refused, -2 when the draw call fails.
    ErrorCode Draw() override;
    virtual void RebuildVertexBuffer();

    d3d9::Device* device = nullptr;  // the renderer's
    d3d9::VertexBuffer* vertexBuffer = nullptr;  // owned
    d3d9::IndexBuffer* indexBuffer = nullptr;    // owned
    std::uint32_t fvf = 0;
    std::uint32_t stride = 0;  // bytes per device vertex
    std::uint32_t normalOffset = 0, colorOffset = 0;
    std::vector<std::uint32_t> setOffsets;  // per set reaching the device
    d3d9::PrimitiveType devicePrimitive = d3d9::PrimitiveType::PointList;
    std::int32_t primitiveCount = 0;
};

// The bytes of a device buffer of `count` elements: false when they exceed
// the device's 32-bit lengths. Counts come from generator files, which
// users write; a length wrapped to 32 bits would leave the next update
// writing past the buffer, so such a mesh is in error instead.
bool DeviceBufferBytes(std::uint64_t count, std::uint32_t elementBytes, std::uint32_t* bytes);

// The most vertices, and the most indices, of one mesh. Shapes compute
// their counts in 64 bits from resolutions that files give; a count past
// this is refused before anything is allocated.
constexpr std::int64_t kMaxMeshElements = std::int64_t(1) << 24;

// Each returns a new mesh (in error when the device objects cannot be
// made), or null when memory runs out or a count passes kMaxMeshElements.
MeshD3D* CreateMesh(Renderer* renderer, std::int64_t vertexCount, PrimitiveType type,
                    const MeshArraysConfiguration& configuration);
MeshD3D* CreateIndexedMesh(Renderer* renderer, std::int64_t vertexCount, std::int64_t indexCount, PrimitiveType type,
                           const MeshArraysConfiguration& configuration);
MeshD3D* CreateInterleavedMesh(Renderer* renderer, std::int64_t vertexCount, PrimitiveType type,
                               const MeshArraysConfiguration& configuration);
MeshD3D* CreateInterleavedIndexedMesh(Renderer* renderer, std::int64_t vertexCount, std::int64_t indexCount,
                                      PrimitiveType type, const MeshArraysConfiguration& configuration);

} // namespace GPU
