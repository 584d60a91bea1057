// The drawing family: what a draw is made of besides its shaders: the mesh,
// the mapping of its textures, the fixed-function lights and the world and
// projection matrices. It uses the top of gpu/ (Object, GPUValues),
// gpu/textures for the textures a mapping names, and gpu/d3d, through
// whose renderer a light reaches the device.

// The geometry of a draw: a fixed number of vertices with positions and, as
// configured, normals, colours and texture-coordinate sets, optionally an
// index list, and one primitive type. Callers write the arrays in place and
// then call the update operation of what they changed, which brings the
// device's copy up to date; the renderer draws the mesh
// (`Renderer::DrawMesh`). Meshes are made by the creation functions of
// MeshD3D.h.
//
// Contract: a mesh belongs to the thread that owns its renderer. Its counts,
// primitive type and configuration are fixed at creation.
#pragma once

#include "gpu/Object.h"

#include <cstdint>
#include <vector>

namespace GPU {

class Mapping;
class Renderer;

// Which arrays a mesh has. A texture-coordinate set has 1, 2 or 3 floats
// per vertex; a set of 4 or more dimensions gets no array.
class MeshArraysConfiguration {
public:
    MeshArraysConfiguration(bool colors, bool normals);
    MeshArraysConfiguration(bool colors, bool normals, const std::vector<std::int32_t>& dimensions);
    // One set per stage of the mapping: 2 for a two-dimensional texture, 3
    // for a volume texture, 1 for any other dimension count, 0 for a stage
    // without a texture.
    MeshArraysConfiguration(bool colors, bool normals, const Mapping& mapping);
    MeshArraysConfiguration(const MeshArraysConfiguration& other) = default;
    MeshArraysConfiguration& operator=(const MeshArraysConfiguration& other) = default;
    virtual ~MeshArraysConfiguration() = default;

    std::uint8_t hasColors = 0;
    std::uint8_t hasNormals = 0;
    std::uint8_t textureCoordinateSetCount = 0;
    std::vector<std::int32_t> dimensions;  // one per set
};

enum PrimitiveType : std::int32_t {
    kPrimitivePoints = 0,
    kPrimitiveLines = 1,          // separate lines
    kPrimitiveLineStrip = 2,      // connected lines
    kPrimitiveTriangles = 3,      // separate triangles
    kPrimitiveTriangleStrip = 4,
    kPrimitiveTriangleFan = 5,
};

// The primitives drawn for n elements (indices when indexed, else vertices).
std::int32_t PrimitiveCount(PrimitiveType type, std::int32_t elements);

class Mesh : public Object {
public:
    // A mesh without arrays (for meshes that draw in their own way).
    explicit Mesh(Renderer* owner);
    // Allocates the arrays: separate ones, or one interleaved image of
    // `vertexCount` records (position, normal, float colour, then the sets).
    Mesh(Renderer* owner, bool interleaved, bool indexed, std::int32_t vertexCount, std::int32_t indexCount,
         PrimitiveType type, const MeshArraysConfiguration& configuration);
    ~Mesh() override = default;

    // Each brings the device's copy up to date after the caller wrote the
    // matching arrays. The base mesh has no device copy and does nothing.
    virtual void UpdatePositions() {}
    virtual void UpdateColors() {}
    virtual void UpdateNormals() {}
    virtual void UpdateIndices() {}
    virtual void UpdateTextureCoordinates(std::uint8_t set) { (void)set; }
    virtual void UpdateInterleavedVertices() {}
    // Called by `Renderer::DrawMesh` only, inside a scene.
    virtual ErrorCode Draw() = 0;

    // The array of that set, or null when the set does not exist or has no
    // array.
    float* GetTextureCoordinates(std::uint8_t set);
    // The index at i, whichever the index size.
    std::uint32_t GetIndex(std::int32_t i) const;
    void SetIndex(std::int32_t i, std::uint32_t value);

    Renderer* renderer;
    std::uint8_t interleaved = 0;
    std::uint8_t indexed = 0;
    std::int32_t vertexCount = 0;
    std::int32_t indexCount = 0;
    PrimitiveType primitiveType = kPrimitivePoints;
    MeshArraysConfiguration configuration;
    std::uint8_t textureCoordinateSetCount = 0;

    // Separate arrays, or pointers into the interleaved image (with the
    // record stride in floats); null where not configured.
    float* positions = nullptr;   // x, y, z
    float* normals = nullptr;     // x, y, z
    float* colors = nullptr;      // red, green, blue, alpha, each 0 to 1
    std::vector<float*> textureCoordinates;  // one per set
    std::vector<float> interleavedImage;
    std::int32_t interleavedStride = 0;  // bytes per record

    // 16-bit indices when the index count is below 65535, else 32-bit.
    std::vector<std::uint8_t> indices;
    std::int32_t indexSize = 0;

private:
    std::vector<float> m_positions, m_normals, m_colors;
    std::vector<std::vector<float>> m_sets;
};

} // namespace GPU
