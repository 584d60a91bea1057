#include "generators/modules/MeshBatch.h"

#include "gpu/shapes/GraphicalObject.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/d3d/MeshD3D.h"

#include <cstring>
#include <vector>

namespace {

// Floats from one vertex to the next in an array of the mesh.
std::size_t Step(const GPU::Mesh& mesh, std::size_t components)
{
    return mesh.interleaved ? static_cast<std::size_t>(mesh.interleavedStride) / 4 : components;
}

// Copies count vertices of an array of `components` floats a vertex into a
// packed array.
void CopyArray(const GPU::Mesh& from, const float* source, std::size_t components, std::size_t count, float* to)
{
    const std::size_t step = Step(from, components);
    for (std::size_t v = 0; v < count; ++v)
        std::memcpy(to + v * components, source + v * step, components * sizeof(float));
}

// Indices of strip copies joined into one strip: copy c starts at an even
// place, after repeats of the previous copy's last index and of its own
// first, so that every joining triangle has no area and every copy's
// triangles keep the winding they had alone.
std::size_t JoinedStripLength(std::size_t copyLength, std::size_t copies)
{
    std::size_t length = 0;
    for (std::size_t c = 0; c < copies; ++c)
        length += (c == 0 ? 0 : length % 2 == 1 ? 3 : 2) + copyLength;
    return length;
}

} // namespace

MeshBatch::MeshBatch() = default;
MeshBatch::~MeshBatch() = default;

GPU::Mesh* MeshBatch::GetMesh() const
{
    return m_batch ? m_batch->mesh : nullptr;
}

void MeshBatch::Clear()
{
    m_batch.reset();
    m_shape = nullptr;
    m_count = 0;
    m_vertices = 0;
}

bool MeshBatch::Build(GPU::Renderer* renderer, GPU::GraphicalObject* shape, std::size_t count)
{
    Clear();
    const GPU::Mesh* source = shape ? shape->GetMesh() : nullptr;
    if (!source || source->errorFlag || source->vertexCount <= 0)
        return false;
    const bool strip = source->primitiveType == GPU::kPrimitiveTriangleStrip;
    if (!strip && source->primitiveType != GPU::kPrimitiveTriangles)
        return false;
    if (count == 0) {
        m_shape = shape;
        return true;
    }

    const auto vertices = static_cast<std::size_t>(source->vertexCount);
    const auto copyLength = static_cast<std::size_t>(source->indexed ? source->indexCount : source->vertexCount);
    const std::size_t indices = strip ? JoinedStripLength(copyLength, count) : copyLength * count;
    const std::uint64_t totalVertices = std::uint64_t(vertices) * count;
    if (copyLength == 0 || totalVertices > std::uint64_t(GPU::kMaxMeshElements) ||
        indices > std::size_t(GPU::kMaxMeshElements))
        return false;
    GPU::Mesh* mesh = GPU::CreateIndexedMesh(renderer, std::int64_t(totalVertices), std::int64_t(indices),
                                             source->primitiveType, source->configuration);
    if (!mesh)
        return false;
    auto batch = std::make_unique<GPU::GraphicalObject>(renderer);
    batch->mesh = mesh;
    // Indices of two bytes reach 65534 only.
    if (mesh->errorFlag || (mesh->indexSize == 2 && totalVertices > 65535))
        return false;

    std::int32_t at = 0;
    std::uint32_t last = 0;
    for (std::size_t c = 0; c < count; ++c) {
        const auto base = static_cast<std::uint32_t>(c * vertices);
        const auto index = [&](std::size_t k) {
            return base + (source->indexed ? source->GetIndex(std::int32_t(k)) : std::uint32_t(k));
        };
        if (strip && c > 0) {
            mesh->SetIndex(at++, last);
            if (at % 2 == 0)
                mesh->SetIndex(at++, last);
            mesh->SetIndex(at++, index(0));
        }
        for (std::size_t k = 0; k < copyLength; ++k)
            mesh->SetIndex(at++, index(k));
        last = index(copyLength - 1);
    }
    mesh->UpdateIndices();

    // What does not move is copied once: the texture coordinates here, the
    // colours here and on request.
    for (std::uint8_t set = 0; set < source->textureCoordinateSetCount; ++set) {
        const float* from = source->textureCoordinates[set];
        float* to = mesh->GetTextureCoordinates(set);
        if (!from || !to)
            continue;
        const auto d = static_cast<std::size_t>(source->configuration.dimensions[set]);
        for (std::size_t c = 0; c < count; ++c)
            CopyArray(*source, from, d, vertices, to + c * vertices * d);
    }
    m_shape = shape;
    m_batch = std::move(batch);
    m_count = count;
    m_vertices = vertices;
    CopyColours();
    // Until placed, every copy lies where the shape does.
    for (std::size_t c = 0; c < count; ++c)
        CopyArray(*source, source->positions, 3, vertices, mesh->positions + c * vertices * 3);
    if (source->normals && mesh->normals)
        for (std::size_t c = 0; c < count; ++c)
            CopyArray(*source, source->normals, 3, vertices, mesh->normals + c * vertices * 3);
    return true;
}

void MeshBatch::CopyColours()
{
    GPU::Mesh* mesh = GetMesh();
    const GPU::Mesh* source = m_shape ? m_shape->GetMesh() : nullptr;
    if (!mesh || !source || !source->colors || !mesh->colors)
        return;
    for (std::size_t c = 0; c < m_count; ++c)
        CopyArray(*source, source->colors, 4, m_vertices, mesh->colors + c * m_vertices * 4);
}

void MeshBatch::Place(std::size_t i, const Matrix4x4& m, const Vector2& shift)
{
    GPU::Mesh* mesh = GetMesh();
    if (!mesh || i >= m_count)
        return;
    const GPU::Mesh& source = *m_shape->GetMesh();
    const std::size_t step = Step(source, 3);
    float* out = mesh->positions + i * m_vertices * 3;
    for (std::size_t v = 0; v < m_vertices; ++v) {
        const float* p = source.positions + v * step;
        const float x = p[0] + shift.x, y = p[1] + shift.y, z = p[2];
        for (int k = 0; k < 3; ++k)
            out[3 * v + std::size_t(k)] = x * m(0, k) + y * m(1, k) + z * m(2, k) + m(3, k);
    }
    if (!source.normals || !mesh->normals)
        return;
    // The cofactors of the upper 3x3 over its determinant: the inverse
    // transpose. A flat matrix leaves no direction to light.
    float n[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            n[r][c] = m(r1, c1) * m(r2, c2) - m(r1, c2) * m(r2, c1);
        }
    const float determinant = m(0, 0) * n[0][0] + m(0, 1) * n[0][1] + m(0, 2) * n[0][2];
    const float scale = determinant != 0.0f ? 1.0f / determinant : 0.0f;
    float* normals = mesh->normals + i * m_vertices * 3;
    for (std::size_t v = 0; v < m_vertices; ++v) {
        const float* q = source.normals + v * step;
        for (int k = 0; k < 3; ++k)
            normals[3 * v + std::size_t(k)] = (q[0] * n[0][k] + q[1] * n[1][k] + q[2] * n[2][k]) * scale;
    }
}

void MeshBatch::Draw()
{
    GPU::Mesh* mesh = GetMesh();
    if (!mesh)
        return;
    // Every update rewrites the whole device buffer: one is enough.
    mesh->UpdatePositions();
    m_batch->mapping = m_shape->mapping;
    m_batch->Draw();
}
