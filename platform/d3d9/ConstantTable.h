// The constants of a compiled shader, as its compiler reflected them: each
// top-level uniform the shader reads, with the float4 registers it occupies,
// and each sampler with its register (sampler register N is texture stage
// N). Created by `CompileShader`; read-only afterwards, so any thread may
// query it, while the setters write to the store (the device) on the
// store's own thread.
//
// Register layout: every constant starts on a register; array elements are
// one register apart (a float array puts one value in each register's x);
// a matrix takes one register per column in the default column-major
// packing, one per row when the shader declares it row_major. The setters
// write so that the matrix the shader sees equals the given one, as in
// Direct3D 9.
#pragma once

#include "platform/d3d9/ConstantStore.h"
#include "platform/d3d9/Resource.h"
#include "platform/d3d9/Types.h"

#include <string>
#include <vector>

namespace d3d9 {

enum class ConstantClass : std::uint32_t { Scalar, Vector, MatrixRows, MatrixColumns, Object, Struct };
enum class ConstantType : std::uint32_t { Float, Int, Bool, Sampler2D, Sampler3D, SamplerCube, Other };

struct ConstantDesc {
    std::string name;
    ConstantClass constantClass = ConstantClass::Scalar;
    ConstantType type = ConstantType::Float;
    std::uint32_t registerIndex = 0;
    std::uint32_t registerCount = 0;
    std::uint32_t rows = 1, columns = 1;  // as the shader declares it (float4x3: 4 rows, 3 columns)
    std::uint32_t elements = 1;           // array length, 1 when not an array
};

// Identifies a constant of one table; null for none.
using ConstantHandle = const void*;

class ConstantTable : public Unknown {
public:
    // Top-level lookup only: parent must be null.
    ConstantHandle GetConstantByName(ConstantHandle parent, const char* name) const;
    Result GetConstantDesc(ConstantHandle constant, ConstantDesc* desc) const;
    std::uint32_t GetConstantCount() const { return static_cast<std::uint32_t>(m_constants.size()); }
    ShaderStage GetStage() const { return m_stage; }

    // The first min(4, components) values go to the constant (to its first
    // element or matrix register).
    Result SetVector(ConstantStore* store, ConstantHandle constant, const float vector[4]) const;
    // Fills the elements in order, each taking as many floats as it has
    // components; at most the constant's own size is written.
    Result SetFloatArray(ConstantStore* store, ConstantHandle constant, const float* values, std::uint32_t count) const;
    // Matrices, and vector arrays taking one matrix row per element.
    Result SetMatrix(ConstantStore* store, ConstantHandle constant, const Matrix& matrix) const;

    // Used by the compiler.
    ConstantTable(ShaderStage stage, std::vector<ConstantDesc> constants);

private:
    ~ConstantTable() override = default;
    const ConstantDesc* Find(ConstantHandle constant) const;
    Result Write(ConstantStore* store, const ConstantDesc& c, std::uint32_t firstRegister, float (*registers)[4],
                 std::uint32_t count) const;

    ShaderStage m_stage;
    std::vector<ConstantDesc> m_constants;
};

} // namespace d3d9
