/*
 * Turns a description of a mesh's arrays into zero-filled storage and the pointers callers write
 * through. A configuration settles which arrays exist and how wide each texture-coordinate set is;
 * the mesh constructor then lays them out as one interleaved buffer or as separate buffers. The
 * public pointers refer into vectors the mesh itself holds, so they stay valid only while those
 * vectors keep their size. Index access goes through a byte buffer whose element width is fixed at
 * construction.
 */
#include "gpu/drawing/Mesh.h"

#include "gpu/drawing/Mapping.h"
#include "gpu/textures/Texture.h"

#include <cstring>

namespace GPU {

MeshArraysConfiguration::MeshArraysConfiguration(bool colors, bool normals)
    : hasColors(colors ? 1 : 0), hasNormals(normals ? 1 : 0)
{
}

MeshArraysConfiguration::MeshArraysConfiguration(bool colors, bool normals,
                                                 const std::vector<std::int32_t>& setDimensions)
    : hasColors(colors ? 1 : 0), hasNormals(normals ? 1 : 0),
      textureCoordinateSetCount(static_cast<std::uint8_t>(setDimensions.size())), dimensions(setDimensions)
{
}

MeshArraysConfiguration::MeshArraysConfiguration(bool colors, bool normals, const Mapping& mapping)
    : hasColors(colors ? 1 : 0), hasNormals(normals ? 1 : 0), textureCoordinateSetCount(mapping.stageCount)
{
    for (std::uint8_t stage = 0; stage < mapping.stageCount; ++stage) {
        // A stage beyond the texture list counts as having no texture. It still pushes a 0 below,
        // so `dimensions` keeps exactly one entry per set.
        const Texture* texture = stage < mapping.stageTextures.size() ? mapping.stageTextures[stage] : nullptr;
        std::int32_t d = 0;
        if (texture)
            d = texture->dimensionCount == 2 ? 2 : texture->dimensionCount == 3 ? 3 : 1;
        dimensions.push_back(d);
    }
}

std::int32_t PrimitiveCount(PrimitiveType type, std::int32_t n)
{
    switch (type) {
    case kPrimitivePoints: return n;
    // Integer division drops an incomplete primitive: 7 elements give 3 lines, and 8 give 2
    // triangles in the list case below.
    case kPrimitiveLines: return n / 2;
    case kPrimitiveLineStrip: return n - 1;
    case kPrimitiveTriangles: return n / 3;
    // After the first two vertices, each further one completes a triangle: 6 elements give 4.
    case kPrimitiveTriangleStrip:
    case kPrimitiveTriangleFan: return n - 2;
    }
    return 0;
}

Mesh::Mesh(Renderer* owner) : Object(L"Mesh"), renderer(owner), configuration(false, false) {}

// Negative counts become 0, and the index count stays 0 for a mesh that is not indexed, whatever
// was passed.
Mesh::Mesh(Renderer* owner, bool isInterleaved, bool isIndexed, std::int32_t vertices, std::int32_t indexTotal,
           PrimitiveType type, const MeshArraysConfiguration& config)
    : Object(L"Mesh"), renderer(owner), interleaved(isInterleaved ? 1 : 0), indexed(isIndexed ? 1 : 0),
      vertexCount(vertices > 0 ? vertices : 0), indexCount(isIndexed && indexTotal > 0 ? indexTotal : 0),
      primitiveType(type), configuration(config), textureCoordinateSetCount(config.textureCoordinateSetCount)
{
    const auto n = static_cast<std::size_t>(vertexCount);
    // Floats per vertex of a set. A missing entry or a width outside 1 to 3 gives 0, so the set
    // takes no space and its pointer stays null.
    const auto dimensionsOf = [&](std::size_t set) {
        const std::int32_t d = set < configuration.dimensions.size() ? configuration.dimensions[set] : 0;
        return d >= 1 && d <= 3 ? static_cast<std::size_t>(d) : 0;
    };
    textureCoordinates.assign(textureCoordinateSetCount, nullptr);
    if (interleaved) {
        std::size_t floats = 3 + (config.hasNormals ? 3 : 0) + (config.hasColors ? 4 : 0);
        for (std::size_t set = 0; set < textureCoordinateSetCount; ++set)
            floats += dimensionsOf(set);
        // Four bytes per float. With normals, colours and one 2D set, a record is 3 + 3 + 4 + 2 =
        // 12 floats, so the stride is 48 bytes.
        interleavedStride = static_cast<std::int32_t>(4 * floats);
        interleavedImage.assign(n * floats, 0.0f);
        float* record = interleavedImage.data();
        positions = record;
        // `at` is the float offset inside a record and must advance in the order used for the size
        // above. In the 12-float example normals start at 3, colours at 6 and the set at 10. Each
        // pointer addresses the first vertex; the next vertex is a whole record further on.
        std::size_t at = 3;
        if (config.hasNormals) {
            normals = record + at;
            at += 3;
        }
        if (config.hasColors) {
            colors = record + at;
            at += 4;
        }
        for (std::size_t set = 0; set < textureCoordinateSetCount; ++set) {
            if (dimensionsOf(set) > 0)
                textureCoordinates[set] = record + at;
            at += dimensionsOf(set);
        }
    } else {
        m_positions.assign(3 * n, 0.0f);
        positions = m_positions.data();
        if (config.hasNormals) {
            m_normals.assign(3 * n, 0.0f);
            normals = m_normals.data();
        }
        if (config.hasColors) {
            m_colors.assign(4 * n, 0.0f);
            colors = m_colors.data();
        }
        m_sets.resize(textureCoordinateSetCount);
        for (std::size_t set = 0; set < textureCoordinateSetCount; ++set) {
            if (dimensionsOf(set) == 0)
                continue;
            m_sets[set].assign(n * dimensionsOf(set), 0.0f);
            textureCoordinates[set] = m_sets[set].data();
        }
    }
    if (indexed) {
        // The count alone picks the width: 65534 indices take 2 bytes each, 65535 take 4.
        indexSize = indexCount < 65535 ? 2 : 4;
        indices.assign(static_cast<std::size_t>(indexCount) * static_cast<std::size_t>(indexSize), 0);
    }
}

float* Mesh::GetTextureCoordinates(std::uint8_t set)
{
    return set < textureCoordinates.size() ? textureCoordinates[set] : nullptr;
}

std::uint32_t Mesh::GetIndex(std::int32_t i) const
{
    const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(indexSize);
    if (indexSize == 4) {
        std::uint32_t v = 0;
        // The buffer holds plain bytes, so copying avoids reading them through a pointer of
        // another type. `i` must lie within the index count, as it is not checked here.
        std::memcpy(&v, indices.data() + at, 4);
        return v;
    }
    std::uint16_t v = 0;
    std::memcpy(&v, indices.data() + at, 2);
    return v;
}

void Mesh::SetIndex(std::int32_t i, std::uint32_t value)
{
    const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(indexSize);
    if (indexSize == 4) {
        std::memcpy(indices.data() + at, &value, 4);
    } else {
        // With 2-byte indices the value must fit in 16 bits, since only the low 16 are kept.
        const auto v = static_cast<std::uint16_t>(value);
        std::memcpy(indices.data() + at, &v, 2);
    }
}

} // namespace GPU
