/*
 * Builds a mesh's Direct3D 9 buffers, refills them from the arrays of the base class and draws
 * them. The constructor settles the vertex layout (format bits, offsets and stride) once;
 * RebuildVertexBuffer and Draw rely on it unchanged. Creation leaves the buffers unfilled, so the
 * Update methods have to run before the first Draw. The free Create functions differ only in the
 * flags and counts they pass to Make, which refuses oversized meshes.
 */
#include "gpu/d3d/MeshD3D.h"

#include "core/Trace.h"
#include "gpu/GPUValues.h"
#include "gpu/d3d/RendererD3D.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/IndexBuffer.h"
#include "platform/d3d9/VertexBuffer.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace GPU {
namespace {

d3d9::PrimitiveType DevicePrimitive(PrimitiveType type)
{
    switch (type) {
    case kPrimitivePoints: return d3d9::PrimitiveType::PointList;
    case kPrimitiveLines: return d3d9::PrimitiveType::LineList;
    case kPrimitiveLineStrip: return d3d9::PrimitiveType::LineStrip;
    case kPrimitiveTriangles: return d3d9::PrimitiveType::TriangleList;
    case kPrimitiveTriangleStrip: return d3d9::PrimitiveType::TriangleStrip;
    case kPrimitiveTriangleFan: return d3d9::PrimitiveType::TriangleFan;
    }
    return d3d9::PrimitiveType::PointList;
}

MeshD3D* Make(Renderer* renderer, bool interleaved, bool indexed, std::int64_t vertexCount, std::int64_t indexCount,
              PrimitiveType type, const MeshArraysConfiguration& configuration)
{
    // Checked while the counts are still 64 bits wide: a count of 2^32 + 3 would become 3 in the
    // casts below and pass for a tiny mesh. The limit of 2^24 fits the 32-bit members.
    if (vertexCount > kMaxMeshElements || indexCount > kMaxMeshElements) {
        TraceLog(L"Mesh of %lld vertices and %lld indices refused: at most %lld of each", vertexCount, indexCount,
                 kMaxMeshElements);
        return nullptr;
    }
    try {
        return new MeshD3D(renderer, interleaved, indexed, static_cast<std::int32_t>(vertexCount),
                           static_cast<std::int32_t>(indexCount), type, configuration);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

MeshD3D::MeshD3D(Renderer* owner, bool isInterleaved, bool isIndexed, std::int32_t vertices, std::int32_t indexTotal,
                 PrimitiveType type, const MeshArraysConfiguration& config)
    : Mesh(owner, isInterleaved, isIndexed, vertices, indexTotal, type, config)
{
    // Null for a renderer of another kind; the condition at the end of the constructor turns that
    // into the creation error.
    auto* d3d = dynamic_cast<RendererD3D*>(owner);
    device = d3d ? d3d->GetDevice() : nullptr;
    devicePrimitive = DevicePrimitive(type);
    // An indexed mesh makes its primitives from the indices, so the vertex count plays no part in
    // their number.
    primitiveCount = PrimitiveCount(type, indexed ? indexCount : vertexCount);

    fvf = d3d9::kFvfXyz;
    // The stride grows as each element is added, and its value before the addition is that
    // element's offset. With normals, colours and one set of two floats: normal at 12, colour at
    // 24, set at 28, stride 36. The order must stay that of the flexible vertex format, which
    // fixes where the device looks for each element.
    stride = 12;
    if (configuration.hasNormals) {
        fvf |= d3d9::kFvfNormal;
        normalOffset = stride;
        stride += 12;
    }
    if (configuration.hasColors) {
        fvf |= d3d9::kFvfDiffuse;
        colorOffset = stride;
        stride += 4;
    }
    for (std::uint32_t set = 0; set < textureCoordinateSetCount && set < 8; ++set) {
        const std::int32_t d = configuration.dimensions[set];
        if (d < 1 || d > 3)
            break;
        fvf |= d3d9::FvfTexCoordSize(set, static_cast<std::uint32_t>(d));
        setOffsets.push_back(stride);
        stride += 4 * static_cast<std::uint32_t>(d);
    }
    // The format also carries the number of sets, which has to match the offsets collected above
    // or the device would reckon with another vertex size.
    fvf |= static_cast<std::uint32_t>(setOffsets.size()) << d3d9::kFvfTexCountShift;

    std::uint32_t vertexBytes = 0, indexBytes = 0;
    // The tests run from left to right and stop at the first failure, so the device is used only
    // when it exists and a buffer is made only once its size is known to fit. A vertex buffer made
    // before the index buffer fails stays in its member and is released by the destructor.
    if (!device || vertexCount == 0 || !DeviceBufferBytes(static_cast<std::uint64_t>(vertexCount), stride, &vertexBytes) ||
        !DeviceBufferBytes(static_cast<std::uint64_t>(indexCount), static_cast<std::uint32_t>(indexSize), &indexBytes) ||
        device->SetFVF(fvf) != d3d9::kOk ||
        device->CreateVertexBuffer(vertexBytes,
                                   d3d9::kUsageDynamic | d3d9::kUsageWriteOnly, fvf, d3d9::Pool::Default,
                                   &vertexBuffer, nullptr) != d3d9::kOk ||
        (indexed && (indexCount == 0 ||
                     device->CreateIndexBuffer(indexBytes,
                                               d3d9::kUsageDynamic | d3d9::kUsageWriteOnly,
                                               indexSize == 4 ? d3d9::Format::Index32 : d3d9::Format::Index16,
                                               d3d9::Pool::Default, &indexBuffer, nullptr) != d3d9::kOk))) {
        SetError(kErrCreation);
    }
}

bool DeviceBufferBytes(std::uint64_t count, std::uint32_t elementBytes, std::uint32_t* bytes)
{
    *bytes = 0;
    // The count is tested first so that the 64-bit product cannot wrap. A count of 2^30 with 4
    // bytes each gives 2^32, one more than fits, and is refused. A negative count cast by the
    // caller arrives as a huge number and is refused as well.
    if (count > UINT32_MAX || count * elementBytes > UINT32_MAX)  // both factors below 2^32
        return false;
    *bytes = static_cast<std::uint32_t>(count * elementBytes);
    return true;
}

MeshD3D::~MeshD3D()
{
    if (vertexBuffer)
        vertexBuffer->Release();
    if (indexBuffer)
        indexBuffer->Release();
}

void MeshD3D::RebuildVertexBuffer()
{
    void* locked = nullptr;
    if (!vertexBuffer || vertexBuffer->Lock(0, 0, &locked, d3d9::kLockDiscard) != d3d9::kOk)
        return;
    auto* out = static_cast<std::uint8_t*>(locked);
    // Floats from one vertex to the next in each array.
    const auto step = [this](std::size_t components) {
        // The arrays of an interleaved mesh advance by the whole record: a stride of 48 bytes is
        // 12 floats for every element. Separate arrays are packed, so each advances by its own
        // component count.
        return interleaved ? static_cast<std::size_t>(interleavedStride) / 4 : components;
    };
    for (std::size_t v = 0; v < static_cast<std::size_t>(vertexCount); ++v) {
        std::uint8_t* vertex = out + v * stride;
        std::memcpy(vertex, positions + v * step(3), 12);
        if (normals && configuration.hasNormals)
            std::memcpy(vertex + normalOffset, normals + v * step(3), 12);
        if (colors && configuration.hasColors) {
            const float* c = colors + v * step(4);
            // Four floats (16 bytes) shrink to the 4 bytes of the device's diffuse colour, which
            // is why interleaved records cannot be copied whole.
            const std::uint32_t packed = PackColor(Color(c[0], c[1], c[2], c[3]));
            std::memcpy(vertex + colorOffset, &packed, 4);
        }
        // Goes by setOffsets and not by the configured number of sets, so only sets that have room
        // in the device vertex are written.
        for (std::size_t set = 0; set < setOffsets.size(); ++set) {
            const auto d = static_cast<std::size_t>(configuration.dimensions[set]);
            std::memcpy(vertex + setOffsets[set], textureCoordinates[set] + v * step(d), 4 * d);
        }
    }
    vertexBuffer->Unlock();
}

void MeshD3D::UpdatePositions()
{
    RebuildVertexBuffer();
}

void MeshD3D::UpdateColors()
{
    // Without colours in the format a rewrite would change nothing the device sees, so it is
    // skipped; UpdateNormals does the same.
    if (fvf & d3d9::kFvfDiffuse)
        RebuildVertexBuffer();
}

void MeshD3D::UpdateNormals()
{
    if (fvf & d3d9::kFvfNormal)
        RebuildVertexBuffer();
}

void MeshD3D::UpdateTextureCoordinates(std::uint8_t set)
{
    (void)set;  // the whole buffer is rewritten
    RebuildVertexBuffer();
}

void MeshD3D::UpdateInterleavedVertices()
{
    if (interleaved)
        RebuildVertexBuffer();
}

void MeshD3D::UpdateIndices()
{
    void* locked = nullptr;
    if (!indexed || !indexBuffer || indexBuffer->Lock(0, 0, &locked, d3d9::kLockDiscard) != d3d9::kOk)
        return;
    // The size counts as bytes here and must not exceed the indexCount * indexSize bytes the
    // buffer was made with.
    std::memcpy(locked, indices.data(), indices.size());
    indexBuffer->Unlock();
}

ErrorCode MeshD3D::Draw()
{
    // Needs a mesh whose creation succeeded, since the device and buffers are used directly. The
    // stream, stride and format are set on each draw because other meshes share the same device
    // state.
    device->SetStreamSource(0, vertexBuffer, 0, stride);
    // Empties the second stream so that nothing bound there earlier takes part in this draw.
    device->SetStreamSource(1, nullptr, 0, 0);
    if (device->SetFVF(fvf) != d3d9::kOk)
        return kErrDeviceCall;
    d3d9::Result result;
    if (!indexed) {
        result = device->DrawPrimitive(devicePrimitive, 0, static_cast<std::uint32_t>(primitiveCount));
    } else {
        device->SetIndices(indexBuffer);
        // The zeros are the base vertex, the lowest index and the first index: the indices count
        // from the start of the buffer and may reach any of its vertexCount vertices.
        result = device->DrawIndexedPrimitive(devicePrimitive, 0, 0, static_cast<std::uint32_t>(vertexCount), 0,
                                              static_cast<std::uint32_t>(primitiveCount));
    }
    return result == d3d9::kOk ? kSuccess : kErrCreation;
}

MeshD3D* CreateMesh(Renderer* renderer, std::int64_t vertexCount, PrimitiveType type,
                    const MeshArraysConfiguration& configuration)
{
    return Make(renderer, false, false, vertexCount, 0, type, configuration);
}

MeshD3D* CreateIndexedMesh(Renderer* renderer, std::int64_t vertexCount, std::int64_t indexCount, PrimitiveType type,
                           const MeshArraysConfiguration& configuration)
{
    return Make(renderer, false, true, vertexCount, indexCount, type, configuration);
}

MeshD3D* CreateInterleavedMesh(Renderer* renderer, std::int64_t vertexCount, PrimitiveType type,
                               const MeshArraysConfiguration& configuration)
{
    return Make(renderer, true, false, vertexCount, 0, type, configuration);
}

MeshD3D* CreateInterleavedIndexedMesh(Renderer* renderer, std::int64_t vertexCount, std::int64_t indexCount,
                                      PrimitiveType type, const MeshArraysConfiguration& configuration)
{
    return Make(renderer, true, true, vertexCount, indexCount, type, configuration);
}

} // namespace GPU
