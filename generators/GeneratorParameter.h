// Typed settings of generator modules and camera modules. Each starts at the
// module's default and parses the text of a `parameter` element of the
// generator file; see NumberList.h for how numbers are matched. A text that
// matches only part-way keeps the components read so far and answers false.
#pragma once

#include "core/ValueTypes.h"

#include <cstdint>
#include <string>

class GeneratorParameter {
public:
    enum Kind : std::int32_t { kValue = 0, kVector2D = 1, kVector3D = 2, kColor = 4, kString = 5 };

    explicit GeneratorParameter(std::int32_t kind) : m_kind(kind) {}
    virtual ~GeneratorParameter() = default;

    virtual bool Parse(std::wstring text) = 0;
    std::int32_t GetKind() const { return m_kind; }

private:
    std::int32_t m_kind;
};

// One float.
class GeneratorValue : public GeneratorParameter {
public:
    explicit GeneratorValue(float initial) : GeneratorParameter(kValue), value(initial) {}
    bool Parse(std::wstring text) override;

    float value;
};

// Two floats, written "x,y".
class GeneratorVector2D : public GeneratorParameter {
public:
    GeneratorVector2D(float x_, float y_) : GeneratorParameter(kVector2D), x(x_), y(y_) {}
    bool Parse(std::wstring text) override;

    float x, y;
};

// Three floats, written "x,y,z".
class GeneratorVector3D : public GeneratorParameter {
public:
    GeneratorVector3D(float x_, float y_, float z_) : GeneratorParameter(kVector3D), x(x_), y(y_), z(z_) {}
    bool Parse(std::wstring text) override;

    float x, y, z;
};

// Any text, kept as written.
class GeneratorString : public GeneratorParameter {
public:
    explicit GeneratorString(std::wstring initial) : GeneratorParameter(kString), value(std::move(initial)) {}
    bool Parse(std::wstring text) override;

    std::wstring value;
};
