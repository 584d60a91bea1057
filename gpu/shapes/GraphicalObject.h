// The shapes family: the drawable objects (cube, sphere, cylinder, donut, quad,
// the textured rectangles and grid) built from the meshes of gpu/drawing;
// each fills a Direct3D mesh of gpu/d3d.

// Something that can be drawn: a mesh with the mapping that textures it,
// for one renderer. The textured rectangles (GPUSurface, GPUGrid), the
// primitive shapes and the effects' animation objects derive from it.
//
// Contract: created, changed and drawn on the thread that owns the
// renderer; `Draw` is called inside an open scene. The object owns its mesh.
#pragma once

#include "gpu/GPUValues.h"
#include "gpu/Object.h"

#include <cstdint>

namespace GPU {

class Mapping;
class Mesh;
class Renderer;

class GraphicalObject : public Object {
public:
    explicit GraphicalObject(Renderer* owner) : Object(L"GraphicalObject"), renderer(owner) {}
    ~GraphicalObject() override;

    // Binds the mapping, then draws the mesh; a refusal of either draws
    // nothing and is not reported.
    virtual void Draw();

    Mesh* GetMesh() const { return mesh; }
    Mapping* GetMapping() const { return mapping; }
    void SetMapping(Mapping* newMapping) { mapping = newMapping; }

    Renderer* renderer;
    Mapping* mapping = nullptr;
    Mesh* mesh = nullptr;  // owned

protected:
    // The helpers the shapes share. Each does nothing without a mesh.
    // Writes the colour into every vertex colour and updates them; nothing
    // without colours.
    void FillColor(const Color& color);
    // Writes (0, 0, 1) into every normal and updates them; nothing without normals.
    void FillFrontNormals();
    // Each normal is its vertex's position normalised; nothing without normals.
    void NormalsFromPositions();
    // Moves every position by (dx, dy) and updates them.
    void ShiftPositions(float dx, float dy);
    // Coordinates of a lattice whose vertex (column k, row i) has the index
    // k + i (columns + 1): u runs from start.x at k = 0 to end.x at k =
    // columns, v from start.y to end.y across the rows. Mirrored, u runs
    // there and back: 2k / columns while k < (columns + 1) / 2 + 1
    // (integer division), else 2 - 2k / columns. A set of one dimension
    // gets u, of three (u, v, 0); then the set is updated.
    void WriteLatticeCoordinates(std::uint8_t set, std::int32_t columns, std::int32_t rows, float endU, float endV,
                                 float startU, float startV, bool mirrored);
    // One triangle strip through every band of such a lattice: per band the
    // pairs (m, m + columns + 1); then updates the indices.
    void WriteBandIndices(std::int32_t columns, std::int32_t rows);
};

// Whether a shape just made can be drawn: it, its mesh and its mapping all
// exist and none of them met an error while being made (a refused buffer or
// texture stage). Every maker of a shape asks this before keeping it.
bool IsSound(const GraphicalObject* shape);

} // namespace GPU
