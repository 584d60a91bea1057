// Named values for the constants of an HLSL shader. Callers build one on
// the stack and hand it to `Shader::SetParameter` or `Shader::AddParameter`,
// which keep a clone; the clone's value is written into the shader's
// constants at every binding, and the shader's slot setters overwrite it in
// place.
//
// The array kinds keep the caller's pointer, not a copy: the floats must
// stay alive and keep their size for as long as the shader keeps the
// parameter, and what they hold at binding time is what is uploaded.
// Built, stored and uploaded on the renderer's thread.
#pragma once

#include "core/ValueTypes.h"

#include <cstdint>
#include <string>

namespace GPU {

enum ShaderParameterKind : std::int32_t {
    kParameterFloat = 0,
    kParameterFloat2 = 1,
    kParameterFloat3 = 2,
    kParameterFloat4 = 3,
    kParameterFloatArray = 4,
    kParameterFloat2Array = 5,
    kParameterFloat3Array = 6,
    kParameterFloat4Array = 7,
    kParameterMatrix4x4 = 8,
    kParameterTransformationMatrix = 9,
};

// Which of the renderer's device matrices a transformation parameter sends.
enum TransformationSelector : std::int32_t {
    kSelectWorld = 0,
    kSelectProjection = 1,
    kSelectWorldProjectionTransposed = 2,  // (world * projection) transposed: positions to the screen
};

class ShaderParameter {
public:
    // Virtual so that the shader's table can delete its clones through
    // the base.
    virtual ~ShaderParameter() = default;
    // A new object of the same class, name, kind and value; the caller owns it.
    virtual ShaderParameter* Clone() const = 0;
    // Takes the value of a parameter of the same kind (and so of the same
    // class); the name stays.
    virtual void CopyValue(const ShaderParameter& other) = 0;

    const std::wstring& GetName() const { return m_name; }
    // The name as the constant table knows it (Latin-1, '?' for a character
    // outside it); converted once, so uploading allocates nothing.
    const std::string& GetNarrowName() const { return m_narrowName; }
    ShaderParameterKind GetKind() const { return m_kind; }

protected:
    ShaderParameter(const std::wstring& name, ShaderParameterKind kind);
    ShaderParameter(const ShaderParameter&) = default;
    ShaderParameter& operator=(const ShaderParameter&) = delete;

private:
    std::wstring m_name;
    std::string m_narrowName;
    ShaderParameterKind m_kind;
};

// One to four floats; `values` holds them with the missing ones 0, as the
// shader receives them.
class ShaderVectorParameter : public ShaderParameter {
public:
    const float* GetValues() const { return m_values; }
    void SetValues(float x, float y, float z, float w)
    {
        m_values[0] = x;
        m_values[1] = y;
        m_values[2] = z;
        m_values[3] = w;
    }
    void CopyValue(const ShaderParameter& other) override
    {
        const float* v = static_cast<const ShaderVectorParameter&>(other).m_values;
        SetValues(v[0], v[1], v[2], v[3]);
    }

protected:
    ShaderVectorParameter(const std::wstring& name, ShaderParameterKind kind, float x, float y, float z, float w)
        : ShaderParameter(name, kind), m_values{x, y, z, w}
    {
    }

private:
    float m_values[4];
};

class ShaderFloat : public ShaderVectorParameter {
public:
    ShaderFloat(const std::wstring& name, float value) : ShaderVectorParameter(name, kParameterFloat, value, 0, 0, 0) {}
    ShaderParameter* Clone() const override { return new ShaderFloat(*this); }
};

class ShaderFloat2 : public ShaderVectorParameter {
public:
    ShaderFloat2(const std::wstring& name, const Vector2& value)
        : ShaderVectorParameter(name, kParameterFloat2, value.x, value.y, 0, 0)
    {
    }
    ShaderParameter* Clone() const override { return new ShaderFloat2(*this); }
};

class ShaderFloat3 : public ShaderVectorParameter {
public:
    ShaderFloat3(const std::wstring& name, const Vector3& value)
        : ShaderVectorParameter(name, kParameterFloat3, value.x, value.y, value.z, 0)
    {
    }
    ShaderParameter* Clone() const override { return new ShaderFloat3(*this); }
};

class ShaderFloat4 : public ShaderVectorParameter {
public:
    ShaderFloat4(const std::wstring& name, const Vector4& value)
        : ShaderVectorParameter(name, kParameterFloat4, value.x, value.y, value.z, value.w)
    {
    }
    ShaderParameter* Clone() const override { return new ShaderFloat4(*this); }
};

// The caller's floats: `count` elements of 1 to 4 floats each.
class ShaderArrayParameter : public ShaderParameter {
public:
    const float* GetData() const { return m_data; }
    std::uint32_t GetCount() const { return m_count; }
    // count times the floats of one element.
    std::uint32_t GetFloatCount() const { return m_count * m_elementFloats; }
    // Other floats of the same element size: count elements.
    void SetData(const float* data, std::uint32_t count)
    {
        m_data = data;
        m_count = count;
    }
    void CopyValue(const ShaderParameter& other) override
    {
        const auto& array = static_cast<const ShaderArrayParameter&>(other);
        SetData(array.m_data, array.m_count);
    }

protected:
    ShaderArrayParameter(const std::wstring& name, ShaderParameterKind kind, const float* data, std::uint32_t count,
                         std::uint32_t elementFloats)
        : ShaderParameter(name, kind), m_data(data), m_count(count), m_elementFloats(elementFloats)
    {
    }

private:
    const float* m_data;
    std::uint32_t m_count;
    std::uint32_t m_elementFloats;
};

class ShaderFloatArray : public ShaderArrayParameter {
public:
    ShaderFloatArray(const std::wstring& name, const float* data, std::uint32_t count)
        : ShaderArrayParameter(name, kParameterFloatArray, data, count, 1)
    {
    }
    ShaderParameter* Clone() const override { return new ShaderFloatArray(*this); }
};

class ShaderFloat2Array : public ShaderArrayParameter {
public:
    ShaderFloat2Array(const std::wstring& name, const float* data, std::uint32_t pairs)
        : ShaderArrayParameter(name, kParameterFloat2Array, data, pairs, 2)
    {
    }
    ShaderParameter* Clone() const override { return new ShaderFloat2Array(*this); }
};

class ShaderFloat3Array : public ShaderArrayParameter {
public:
    ShaderFloat3Array(const std::wstring& name, const float* data, std::uint32_t triples)
        : ShaderArrayParameter(name, kParameterFloat3Array, data, triples, 3)
    {
    }
    ShaderParameter* Clone() const override { return new ShaderFloat3Array(*this); }
};

class ShaderFloat4Array : public ShaderArrayParameter {
public:
    ShaderFloat4Array(const std::wstring& name, const float* data, std::uint32_t quadruples)
        : ShaderArrayParameter(name, kParameterFloat4Array, data, quadruples, 4)
    {
    }
    ShaderParameter* Clone() const override { return new ShaderFloat4Array(*this); }
};

// A copy of the matrix (Direct3D row-major order).
class ShaderMatrix4x4 : public ShaderParameter {
public:
    ShaderMatrix4x4(const std::wstring& name, const Matrix4x4& value)
        : ShaderParameter(name, kParameterMatrix4x4), m_value(value)
    {
    }
    ShaderParameter* Clone() const override { return new ShaderMatrix4x4(*this); }
    const Matrix4x4& GetValue() const { return m_value; }
    void SetValue(const Matrix4x4& value) { m_value = value; }
    void CopyValue(const ShaderParameter& other) override { m_value = static_cast<const ShaderMatrix4x4&>(other).m_value; }

private:
    Matrix4x4 m_value;
};

// Sends the device's current world or projection matrix (or their product)
// as it stands when the shader is bound.
class ShaderTransformationMatrix : public ShaderParameter {
public:
    ShaderTransformationMatrix(const std::wstring& name, TransformationSelector selector)
        : ShaderParameter(name, kParameterTransformationMatrix), m_selector(selector)
    {
    }
    ShaderParameter* Clone() const override { return new ShaderTransformationMatrix(*this); }
    TransformationSelector GetSelector() const { return m_selector; }
    void CopyValue(const ShaderParameter& other) override
    {
        m_selector = static_cast<const ShaderTransformationMatrix&>(other).m_selector;
    }

private:
    TransformationSelector m_selector;
};

} // namespace GPU
