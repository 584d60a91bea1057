/*
 * Holds what the shapes have in common: drawing, the soundness test and the routines that fill a
 * mesh's arrays. Each filling routine writes one array completely and then calls the matching
 * update on the mesh, so a caller needs no update of its own. Missing arrays make a routine return
 * without effect, which lets shapes call them whatever the configuration.
 */
#include "gpu/shapes/GraphicalObject.h"

#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/Renderer.h"

#include <cmath>

namespace GPU {

// Deletes the mesh only; the mapping is left alone because it may belong to the caller.
GraphicalObject::~GraphicalObject()
{
    delete mesh;
}

bool IsSound(const GraphicalObject* shape)
{
    // The order matters: each pointer is tested before its error flag is read.
    return shape && !shape->errorFlag && shape->GetMesh() && !shape->GetMesh()->errorFlag && shape->GetMapping() &&
           !shape->GetMapping()->errorFlag;
}

void GraphicalObject::Draw()
{
    renderer->BindMapping(mapping);
    renderer->DrawMesh(mesh);
}

void GraphicalObject::FillColor(const Color& color)
{
    if (!mesh || !mesh->colors || !mesh->configuration.hasColors)
        return;
    for (std::int32_t v = 0; v < mesh->vertexCount; ++v) {
        float* c = mesh->colors + 4 * v;
        c[0] = color.red;
        c[1] = color.green;
        c[2] = color.blue;
        c[3] = color.alpha;
    }
    mesh->UpdateColors();
}

void GraphicalObject::FillFrontNormals()
{
    if (!mesh || !mesh->normals)
        return;
    for (std::int32_t v = 0; v < mesh->vertexCount; ++v) {
        mesh->normals[3 * v] = 0;
        mesh->normals[3 * v + 1] = 0;
        mesh->normals[3 * v + 2] = 1;
    }
    mesh->UpdateNormals();
}

// Reads the mesh's positions, so a shape must write those first.
void GraphicalObject::NormalsFromPositions()
{
    if (!mesh || !mesh->normals)
        return;
    for (std::int32_t v = 0; v < mesh->vertexCount; ++v) {
        const float* p = mesh->positions + 3 * v;
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // A vertex at the centre has no direction; it keeps a zero normal.
        const float scale = length > 0 ? 1.0f / length : 0.0f;
        for (int k = 0; k < 3; ++k)
            mesh->normals[3 * v + k] = p[k] * scale;
    }
    mesh->UpdateNormals();
}

// Adds to the present positions, so repeated shifts accumulate; the opposite shift moves the shape
// back, up to rounding.
void GraphicalObject::ShiftPositions(float dx, float dy)
{
    if (!mesh)
        return;
    for (std::int32_t v = 0; v < mesh->vertexCount; ++v) {
        mesh->positions[3 * v] += dx;
        mesh->positions[3 * v + 1] += dy;
    }
    mesh->UpdatePositions();
}

// Columns and rows must be at least 1, as both are divisors; shapes with smaller counts have no
// mesh and end at the first test.
void GraphicalObject::WriteLatticeCoordinates(std::uint8_t set, std::int32_t columns, std::int32_t rows, float endU,
                                              float endV, float startU, float startV, bool mirrored)
{
    float* uv = mesh ? mesh->GetTextureCoordinates(set) : nullptr;
    if (!uv)
        return;
    const auto d = static_cast<std::size_t>(mesh->configuration.dimensions[set]);
    for (std::int32_t i = 0; i <= rows; ++i) {
        for (std::int32_t k = 0; k <= columns; ++k) {
            float tu = static_cast<float>(k) / static_cast<float>(columns);
            // With 8 columns the limit is 9 / 2 + 1 = 5: k = 4 gives 1, k = 5 gives 0.75 and k = 8
            // is back at 0.
            if (mirrored)
                tu = k < (columns + 1) / 2 + 1 ? 2.0f * tu : 2.0f - 2.0f * tu;
            const float tv = static_cast<float>(i) / static_cast<float>(rows);
            float* at = uv + static_cast<std::size_t>(k + i * (columns + 1)) * d;
            // Three entries bound the set's dimension: a larger one would read beyond them.
            const float values[3] = {startU + tu * (endU - startU), startV + tv * (endV - startV), 0.0f};
            for (std::size_t c = 0; c < d; ++c)
                at[c] = values[c];
        }
    }
    mesh->UpdateTextureCoordinates(set);
}

// Two columns and two rows give 0 3 1 4 2 5 3 6 4 7 5 8. Between the bands lie the triangles (2,
// 5, 3) and (5, 3, 6), which have no area only where the first and last columns coincide, as on
// the closed shapes. Flat lattices need joining indices of their own.
void GraphicalObject::WriteBandIndices(std::int32_t columns, std::int32_t rows)
{
    if (!mesh)
        return;
    std::int32_t at = 0;
    for (std::int32_t m = 0; m < rows * (columns + 1); ++m) {
        mesh->SetIndex(at++, static_cast<std::uint32_t>(m));
        mesh->SetIndex(at++, static_cast<std::uint32_t>(m + columns + 1));
    }
    mesh->UpdateIndices();
}

} // namespace GPU
