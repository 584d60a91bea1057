// What every object of the GPU layer shares: a fixed name, an error flag and
// an error code, and the table of result codes that every GPU operation
// returns (0 success, negative failure).
//
// Constructors never throw: one that cannot complete sets the flag and the
// code (normally kErrCreation) and leaves an inert object that callers test.
// Callers read the three members directly.
#pragma once

#include <cstdint>
#include <string>

namespace GPU {

using ErrorCode = std::int32_t;

constexpr ErrorCode kSuccess = 0;
constexpr ErrorCode kErrCreation = -2;            // creation failed; the object is in error
constexpr ErrorCode kErrOtherRenderer = -11;      // the object belongs to another renderer
constexpr ErrorCode kErrFormat = -20;             // format refused, or a buffer of another pixel kind
constexpr ErrorCode kErrRowBytes = -22;           // a buffer with other bytes per row
constexpr ErrorCode kErrSize = -23;               // a buffer of another width or height
constexpr ErrorCode kErrAllocation = -40;         // an allocation for an upload failed
constexpr ErrorCode kErrStageIndex = -50;         // texture stage out of range
constexpr ErrorCode kErrSceneState = -60;         // scene begun twice, ended when none, presented inside one
constexpr ErrorCode kErrNoConstant = -70;         // the shader has no constant of that name
constexpr ErrorCode kErrShaderReleased = -71;     // a shader released more often than acquired
constexpr ErrorCode kErrNoProgram = -72;          // no shader program is bound
constexpr ErrorCode kErrVertexShader = -73;       // the program's vertex shader is in error
constexpr ErrorCode kErrPixelShader = -74;        // the program's pixel shader is in error
constexpr ErrorCode kErrMesh = -80;               // the mesh is in error
constexpr ErrorCode kErrMapping = -81;            // the mapping is in error or samples the scene's target
constexpr ErrorCode kErrProgram = -82;            // the shader program is in error
constexpr ErrorCode kErrDeviceCall = -100;        // a device call failed
constexpr ErrorCode kErrDeviceLost = -110;        // the device is lost or the window left its adapter

class Object {
public:
    explicit Object(std::wstring objectName) : name(std::move(objectName)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    void SetError(ErrorCode code)
    {
        errorFlag = true;
        errorCode = code;
    }

    std::wstring name;
    bool errorFlag = false;
    ErrorCode errorCode = kSuccess;
};

} // namespace GPU
