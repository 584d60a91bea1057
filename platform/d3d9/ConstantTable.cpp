/*
 * Lays float values out as whole float4 registers and sends them to a ConstantStore. A caller
 * looks a constant up by name and gets a handle, which is the address of its ConstantDesc inside
 * m_constants; the setters check that handle again with Find. Each setter fills a zeroed scratch
 * array according to the constant's class, then Write encodes it for the constant's type and makes
 * the single store call. No method here changes the list after construction, so handles stay valid
 * as long as the table does.
 */
#include "platform/d3d9/ConstantTable.h"

#include <algorithm>
#include <cstring>

namespace d3d9 {
namespace {

// The most registers one setter call writes (a 4x4 matrix, a float4 array
// of up to 256 elements).
constexpr std::uint32_t kMaxRegisters = 256;

bool IsNumeric(const ConstantDesc& c)
{
    return c.constantClass == ConstantClass::Scalar || c.constantClass == ConstantClass::Vector ||
           c.constantClass == ConstantClass::MatrixRows || c.constantClass == ConstantClass::MatrixColumns;
}

// Integer and boolean constants read their register's bits as integers.
float Encode(ConstantType type, float value)
{
    if (type == ConstantType::Float)
        return value;
    // An integer is truncated toward zero, so 2.7 becomes 2; a boolean becomes 1 for anything but
    // zero. The bits are copied rather than converted, so integer 2 goes out as the pattern
    // 0x00000002.
    const std::int32_t integer = type == ConstantType::Bool ? (value != 0.0f ? 1 : 0) : static_cast<std::int32_t>(value);
    float bits;
    std::memcpy(&bits, &integer, sizeof bits);
    return bits;
}

} // namespace

ConstantTable::ConstantTable(ShaderStage stage, std::vector<ConstantDesc> constants)
    : m_stage(stage), m_constants(std::move(constants))
{
}

ConstantHandle ConstantTable::GetConstantByName(ConstantHandle parent, const char* name) const
{
    if (parent || !name)
        return nullptr;
    for (const ConstantDesc& c : m_constants)
        if (c.name == name)
            return &c;
    return nullptr;
}

const ConstantDesc* ConstantTable::Find(ConstantHandle constant) const
{
    // Comparing addresses without reading through the handle lets a null handle, or one from
    // another table, come back as null.
    for (const ConstantDesc& c : m_constants)
        if (&c == constant)
            return &c;
    return nullptr;
}

Result ConstantTable::GetConstantDesc(ConstantHandle constant, ConstantDesc* desc) const
{
    const ConstantDesc* c = Find(constant);
    if (!c || !desc)
        return kErrInvalidCall;
    *desc = *c;
    return kOk;
}

Result ConstantTable::Write(ConstantStore* store, const ConstantDesc& c, std::uint32_t firstRegister,
                            float (*registers)[4], std::uint32_t count) const
{
    // Nothing to write counts as success, even without a store.
    if (!store || count == 0)
        return count == 0 ? kOk : kErrInvalidCall;
    // Encodes in place, so the caller's array no longer holds plain floats afterwards.
    for (std::uint32_t r = 0; r < count; ++r)
        for (float& v : registers[r])
            v = Encode(c.type, v);
    return store->SetShaderConstantF(m_stage, firstRegister, &registers[0][0], count);
}

Result ConstantTable::SetVector(ConstantStore* store, ConstantHandle constant, const float vector[4]) const
{
    const ConstantDesc* c = Find(constant);
    if (!c || !vector || !IsNumeric(*c))
        return kErrInvalidCall;
    float reg[1][4] = {};
    // The first register of a column-packed matrix holds a column, which has as many values as the
    // matrix has rows. Components past these are written as 0.
    const std::uint32_t components =
        c->constantClass == ConstantClass::MatrixColumns ? c->rows : std::min<std::uint32_t>(c->columns, 4);
    std::copy(vector, vector + components, reg[0]);
    return Write(store, *c, c->registerIndex, reg, 1);
}

Result ConstantTable::SetFloatArray(ConstantStore* store, ConstantHandle constant, const float* values,
                                    std::uint32_t count) const
{
    const ConstantDesc* c = Find(constant);
    if (!c || (!values && count > 0) || !IsNumeric(*c))
        return kErrInvalidCall;
    if (c->constantClass == ConstantClass::MatrixRows || c->constantClass == ConstantClass::MatrixColumns) {
        // Row by row, as a matrix of the declared size.
        Matrix m = {};
        // Values beyond the matrix are ignored and missing ones stay 0.
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(count, c->rows * c->columns); ++i)
            m.m[i / c->columns][i % c->columns] = values[i];
        return SetMatrix(store, constant, m);
    }
    const std::uint32_t components = std::min<std::uint32_t>(c->columns, 4);
    // Rounds up to cover a partly filled last element: 7 floats for a float3 array of 4 give (7 +
    // 2) / 3 = 3 elements, the third being (values[6], 0, 0). The fourth keeps what its register
    // held.
    const std::uint32_t elements =
        std::min({c->elements, (count + components - 1) / components, c->registerCount, kMaxRegisters});
    float registers[kMaxRegisters][4] = {};
    for (std::uint32_t i = 0; i < count && i / components < elements; ++i)
        registers[i / components][i % components] = values[i];
    return Write(store, *c, c->registerIndex, registers, elements);
}

Result ConstantTable::SetMatrix(ConstantStore* store, ConstantHandle constant, const Matrix& matrix) const
{
    const ConstantDesc* c = Find(constant);
    if (!c || !IsNumeric(*c))
        return kErrInvalidCall;
    float registers[4][4] = {};
    std::uint32_t count = 0;
    // A float4x3 takes 3 registers of 4 values when packed by columns, and 4 registers of 3 values
    // when packed by rows.
    switch (c->constantClass) {
    case ConstantClass::MatrixColumns:
        // Register k holds column k of the matrix the shader sees.
        count = std::min<std::uint32_t>(c->columns, 4);
        for (std::uint32_t k = 0; k < count; ++k)
            for (std::uint32_t i = 0; i < std::min<std::uint32_t>(c->rows, 4); ++i)
                registers[k][i] = matrix.m[i][k];
        break;
    case ConstantClass::MatrixRows:
        count = std::min<std::uint32_t>(c->rows, 4);
        for (std::uint32_t k = 0; k < count; ++k)
            for (std::uint32_t j = 0; j < std::min<std::uint32_t>(c->columns, 4); ++j)
                registers[k][j] = matrix.m[k][j];
        break;
    default:
        // A vector or vector array: one matrix row per element.
        count = std::min<std::uint32_t>(c->elements, 4);
        for (std::uint32_t k = 0; k < count; ++k)
            for (std::uint32_t j = 0; j < std::min<std::uint32_t>(c->columns, 4); ++j)
                registers[k][j] = matrix.m[k][j];
        break;
    }
    return Write(store, *c, c->registerIndex, registers, count);
}

} // namespace d3d9
