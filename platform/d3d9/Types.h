// The values of the Direct3D-9-shaped layer: result codes, formats, the
// render, transform, texture-stage and sampler state names, and the records
// that creation, capabilities, viewports and locks pass around. The numeric
// values of results and of the state enumerations are this layer's own; the
// GPU layer uses them only by name.
#pragma once

#include <cstdint>

namespace d3d9 {

// HRESULT-like: 0 success, negative failure.
using Result = std::int32_t;

constexpr Result kOk = 0;
constexpr Result kFail = static_cast<Result>(0x80004005u);
constexpr Result kErrOutOfMemory = static_cast<Result>(0x8007000Eu);
constexpr Result kErrInvalidCall = static_cast<Result>(0x8876086Cu);
constexpr Result kErrNotAvailable = static_cast<Result>(0x8876086Au);
constexpr Result kErrDeviceLost = static_cast<Result>(0x88760868u);
constexpr Result kErrOutOfVideoMemory = static_cast<Result>(0x8876017Cu);

// The version Direct3D objects are created for.
constexpr unsigned kSdkVersion = 31;

// An X11 window id; 0 names no window (the device then renders off screen).
using NativeWindow = unsigned long;

enum class Format : std::int32_t {
    Unknown = 0,
    X8R8G8B8,
    A8R8G8B8,
    A8,
    A8L8,
    UYVY,
    YUY2,
    D16,
    Index16,  // index buffers only
    Index32,
};

enum class DeviceType : std::int32_t { Hardware = 1, Reference = 2 };

enum class ResourceType : std::int32_t { Surface = 1, Texture = 3, VolumeTexture = 4 };

// Usage bits of resources and format checks.
constexpr std::uint32_t kUsageRenderTarget = 0x1;
constexpr std::uint32_t kUsageDepthStencil = 0x2;
constexpr std::uint32_t kUsageWriteOnly = 0x8;
constexpr std::uint32_t kUsageDynamic = 0x200;

enum class Pool : std::int32_t { Default = 0, Managed = 1, SystemMemory = 2 };

// Behaviour bits of device creation.
constexpr std::uint32_t kCreateFpuPreserve = 0x02;
constexpr std::uint32_t kCreateMultithreaded = 0x04;
constexpr std::uint32_t kCreateSoftwareVertexProcessing = 0x20;
constexpr std::uint32_t kCreateHardwareVertexProcessing = 0x40;

// Clear bits.
constexpr std::uint32_t kClearTarget = 0x1;
constexpr std::uint32_t kClearZBuffer = 0x2;
constexpr std::uint32_t kClearStencil = 0x4;

// Lock bits.
constexpr std::uint32_t kLockReadOnly = 0x10;
constexpr std::uint32_t kLockDiscard = 0x2000;

enum class SwapEffect : std::int32_t { Discard = 1, Flip = 2, Copy = 3 };

constexpr std::uint32_t kPresentFlagLockableBackBuffer = 0x1;
constexpr std::uint32_t kPresentIntervalDefault = 0;
constexpr std::uint32_t kPresentIntervalOne = 1;
constexpr std::uint32_t kPresentIntervalImmediate = 0x80000000u;

struct PresentParameters {
    std::uint32_t backBufferWidth = 0;
    std::uint32_t backBufferHeight = 0;
    Format backBufferFormat = Format::Unknown;
    std::uint32_t backBufferCount = 0;
    std::uint32_t multiSampleType = 0;
    std::uint32_t multiSampleQuality = 0;
    SwapEffect swapEffect = SwapEffect::Discard;
    NativeWindow deviceWindow = 0;
    bool windowed = true;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = Format::Unknown;
    std::uint32_t flags = 0;
    std::uint32_t fullScreenRefreshRate = 0;
    std::uint32_t presentationInterval = kPresentIntervalDefault;
};

// Render states the layer keeps. Each has the value type of its own
// enumeration below or a boolean (0 / 1).
enum class RenderState : std::int32_t {
    ZEnable,
    ZWriteEnable,
    ZFunc,
    AlphaBlendEnable,
    SrcBlend,
    DestBlend,
    BlendOp,
    FillMode,
    CullMode,
    ShadeMode,
    Lighting,
    SpecularEnable,
    Ambient,
    Count
};

enum class Cull : std::uint32_t { None = 1, Clockwise = 2, CounterClockwise = 3 };
enum class Fill : std::uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
enum class Shade : std::uint32_t { Flat = 1, Gouraud = 2 };
enum class Compare : std::uint32_t {
    Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always
};
enum class Blend : std::uint32_t {
    Zero = 1, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha,
    DestColor, InvDestColor
};
enum class BlendOp : std::uint32_t { Add = 1, Subtract, RevSubtract, Min, Max };

enum class TransformState : std::int32_t { World, View, Projection, Count };

// Texture stage states of the fixed-function pipeline.
enum class TextureStageState : std::int32_t {
    ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2, TexCoordIndex, Count
};
enum class TextureOp : std::uint32_t { Disable = 1, SelectArg1, SelectArg2, Modulate, Add, Subtract, DotProduct3 };
// Stage arguments: a source, optionally with the alpha-replicate bit.
constexpr std::uint32_t kTaDiffuse = 0x0;
constexpr std::uint32_t kTaCurrent = 0x1;
constexpr std::uint32_t kTaTexture = 0x2;
constexpr std::uint32_t kTaAlphaReplicate = 0x20;

enum class SamplerState : std::int32_t { AddressU, AddressV, AddressW, MagFilter, MinFilter, MipFilter, Count };
enum class TextureAddress : std::uint32_t { Wrap = 1, Mirror, Clamp };
enum class TextureFilter : std::uint32_t { None = 0, Point, Linear };

enum class PrimitiveType : std::uint32_t {
    PointList = 1, LineList, LineStrip, TriangleList, TriangleStrip, TriangleFan
};

// Flexible vertex format bits: what each vertex holds, in this order:
// position (3 floats), normal (3 floats), diffuse and specular (packed
// ARGB), then the texture coordinate sets (2 floats each unless a
// FvfTexCoordSize says otherwise).
constexpr std::uint32_t kFvfXyz = 0x002;
constexpr std::uint32_t kFvfNormal = 0x010;
constexpr std::uint32_t kFvfDiffuse = 0x040;
constexpr std::uint32_t kFvfSpecular = 0x080;
constexpr std::uint32_t kFvfTexCountShift = 8;
constexpr std::uint32_t kFvfTexCountMask = 0xF00;
constexpr std::uint32_t FvfTexCoordSize(std::uint32_t set, std::uint32_t components)
{
    const std::uint32_t code = components == 1 ? 3 : components == 3 ? 1 : components == 4 ? 2 : 0;
    return code << (16 + 2 * set);
}

// Lights of the fixed-function pipeline; only directional lights are lit.
enum class LightType : std::uint32_t { Point = 1, Spot, Directional };

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Vector {
    float x = 0, y = 0, z = 0;
};

struct Light {
    LightType type = LightType::Directional;
    ColorValue diffuse, specular, ambient;
    Vector position, direction;
    float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
};

// Lights that may be enabled at once.
constexpr int kMaxActiveLights = 8;

struct VertexBufferDesc {
    std::uint32_t usage = 0;
    Pool pool = Pool::Default;
    std::uint32_t size = 0;
    std::uint32_t fvf = 0;
};

struct IndexBufferDesc {
    Format format = Format::Index16;
    std::uint32_t usage = 0;
    Pool pool = Pool::Default;
    std::uint32_t size = 0;
};

// Stages and samplers the device keeps state for.
constexpr int kMaxTextureStages = 8;
constexpr int kMaxSamplers = 16;

struct Matrix {
    float m[4][4];
};

struct Viewport {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct LockedRect {
    std::int32_t pitch = 0;
    void* bits = nullptr;
};

// A box of a volume: [left, right) x [top, bottom) x [front, back).
struct Box {
    std::uint32_t left = 0, top = 0, right = 0, bottom = 0, front = 0, back = 0;
};

struct LockedBox {
    std::int32_t rowPitch = 0;
    std::int32_t slicePitch = 0;
    void* bits = nullptr;
};

struct VolumeDesc {
    Format format = Format::Unknown;
    std::uint32_t usage = 0;
    Pool pool = Pool::Managed;
    std::uint32_t width = 0, height = 0, depth = 0;
};

struct SurfaceDesc {
    Format format = Format::Unknown;
    ResourceType type = ResourceType::Surface;
    std::uint32_t usage = 0;
    Pool pool = Pool::Default;
    std::uint32_t width = 0, height = 0;
};

// Capability bits of `Caps`.
constexpr std::uint32_t kTextureCapsPow2 = 0x2;
constexpr std::uint32_t kTextureCapsNonPow2Conditional = 0x100;
constexpr std::uint32_t kTextureCapsVolumeMap = 0x2000;
constexpr std::uint32_t kTexOpCapsAdd = 0x40;
constexpr std::uint32_t kTexOpCapsDotProduct3 = 0x800000;
constexpr std::uint32_t kPrimMiscCapsBlendOp = 0x800;

constexpr std::uint32_t ShaderVersion(std::uint32_t major, std::uint32_t minor)
{
    return (major << 8) | minor;
}

// Device capabilities, fixed when the device is created.
struct Caps {
    DeviceType deviceType = DeviceType::Hardware;
    std::uint32_t adapterOrdinal = 0;
    std::uint32_t textureCaps = 0;
    std::uint32_t textureOpCaps = 0;
    std::uint32_t primitiveMiscCaps = 0;
    std::uint32_t maxTextureWidth = 0;
    std::uint32_t maxTextureHeight = 0;
    std::uint32_t maxVolumeExtent = 0;
    std::uint32_t maxTextureBlendStages = 0;
    std::uint32_t maxSimultaneousTextures = 0;
    std::uint32_t numSimultaneousRTs = 0;
    std::uint32_t vertexShaderVersion = 0;  // ShaderVersion(major, minor) in the low 16 bits
    std::uint32_t maxVertexShaderConst = 0;
    std::uint32_t pixelShaderVersion = 0;
    std::int32_t ps20NumInstructionSlots = 0;
};

} // namespace d3d9
