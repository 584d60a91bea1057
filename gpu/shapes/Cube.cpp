/*
 * Builds the cube as a plain triangle list without indices, from a constant table of faces with
 * corners at -1 and 1. Positions, texture coordinates and normals are each derived from the same
 * vertex number, so the three loops must keep one numbering: six vertices per face, in the order
 * of the triangle corners. The constructor stores the caller's mapping and then builds; without a
 * mesh the build stops early.
 */
#include "gpu/shapes/Cube.h"

#include "gpu/d3d/MeshD3D.h"

namespace GPU {
namespace {

// Corners run counterclockwise seen from outside the cube, so (B - A) x (C - B) points along the
// normal. Reordering them would turn the face's triangles around.
struct Face {
    float normal[3];
    float corners[4][3];  // A, B, C, D
};

// Front, right, back, left, top, bottom; corners on the cube from -1 to 1.
constexpr Face kFaces[6] = {
    {{0, 0, 1}, {{-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}}},
    {{1, 0, 0}, {{1, 1, 1}, {1, -1, 1}, {1, -1, -1}, {1, 1, -1}}},
    {{0, 0, -1}, {{1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}}},
    {{-1, 0, 0}, {{-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}}},
    {{0, 1, 0}, {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}},
    {{0, -1, 0}, {{1, -1, -1}, {1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}}},
};
constexpr float kCornerCoordinates[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
// Triangles (A, B, C) and (C, D, A).
constexpr int kTriangleCorners[6] = {0, 1, 2, 2, 3, 0};

} // namespace

Cube::Cube(Renderer* owner, Mapping* caller, const MeshArraysConfiguration& config, float edge)
    : GraphicalObject(owner), edgeLength(edge), configuration(config)
{
    mapping = caller;
    Build();
}

void Cube::Build()
{
    // Corners are not shared between faces, because each face needs its own normal: 6 faces x 2
    // triangles x 3 corners = 36.
    mesh = CreateMesh(renderer, 36, kPrimitiveTriangles, configuration);
    if (!mesh)
        return;
    const float half = edgeLength / 2;
    // Vertex 6f + t: for f = 1, t = 3 it is vertex 9, which takes corner C of the right face, (1,
    // -1, -1) x half.
    for (int f = 0; f < 6; ++f)
        for (int t = 0; t < 6; ++t)
            for (int k = 0; k < 3; ++k)
                mesh->positions[3 * (6 * f + t) + k] = kFaces[f].corners[kTriangleCorners[t]][k] * half;
    mesh->UpdatePositions();
    for (std::uint8_t set = 0; set < mesh->textureCoordinateSetCount; ++set) {
        float* uv = mesh->GetTextureCoordinates(set);
        if (!uv)
            continue;
        const auto d = static_cast<std::size_t>(configuration.dimensions[set]);
        // v % 6 recovers the corner within the face: vertex 9 gives 3, hence corner C and (1, 1).
        // A third dimension is filled with 0.
        for (std::size_t v = 0; v < 36; ++v)
            for (std::size_t k = 0; k < d; ++k)
                uv[v * d + k] = k < 2 ? kCornerCoordinates[kTriangleCorners[v % 6]][k] : 0.0f;
        mesh->UpdateTextureCoordinates(set);
    }
    if (mesh->normals) {
        for (int v = 0; v < 36; ++v)
            for (int k = 0; k < 3; ++k)
                mesh->normals[3 * v + k] = kFaces[v / 6].normal[k];
        mesh->UpdateNormals();
    }
    SetColor(Color(1, 1, 1, 1));
}

void Cube::SetColor(const Color& color)
{
    FillColor(color);
}

} // namespace GPU
