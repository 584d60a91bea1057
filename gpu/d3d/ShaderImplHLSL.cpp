/*
 * Turns HLSL source into device shaders and feeds them their constants. Compile fills the code,
 * the messages and the constant table; Create makes the device shader from that code, and Bind
 * makes it current, so the three must succeed in this order. UploadParameters finds constants by
 * name in the table and writes them through the device. The raw pointers each hold one reference,
 * dropped through ReleaseCom.
 */
#include "gpu/d3d/ShaderImplHLSL.h"

#include "core/text/TextConversions.h"
#include "gpu/d3d/RendererD3D.h"
#include "gpu/shaders/Shader.h"
#include "gpu/shaders/ShaderParameter.h"
#include "platform/d3d9/ConstantTable.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/MatrixMath.h"
#include "platform/d3d9/Shader.h"
#include "platform/d3d9/ShaderCompiler.h"

#include <cstring>
#include <exception>

namespace GPU {
namespace {

// The elements are copied byte for byte and not transposed, so both matrix types must keep the
// same element type and order.
d3d9::Matrix ToDeviceMatrix(const Matrix4x4& m)
{
    d3d9::Matrix out;
    std::memcpy(out.m, m.m.data(), sizeof out.m);
    return out;
}

// Takes the pointer by reference and nulls it, so a repeated call does nothing and the pointer can
// be reused as an output argument.
template <class T> void ReleaseCom(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

} // namespace

ShaderImplHLSL::ShaderImplHLSL(Shader* shader, std::wstring profile)
    : ShaderImpl(shader, shader->GetRenderer()), m_profile(std::move(profile))
{
    // The cast also yields null for a null renderer, which leaves m_device null.
    if (auto* d3d = dynamic_cast<RendererD3D*>(m_renderer))
        m_device = d3d->GetDevice();
}

ShaderImplHLSL::~ShaderImplHLSL()
{
    ReleaseCom(m_code);
    ReleaseCom(m_messages);
    ReleaseCom(m_constants);
}

bool ShaderImplHLSL::HasConstant(const ShaderParameter& parameter) const
{
    // Without a constant table, that is before a successful Compile, no parameter counts as
    // present.
    return m_constants && m_constants->GetConstantByName(nullptr, parameter.GetNarrowName().c_str()) != nullptr;
}

void ShaderImplHLSL::SetMessage(const std::string& message)
{
    ReleaseCom(m_messages);
    // The extra byte brings in the terminating zero.
    m_messages = d3d9::Buffer::Create(message.c_str(), message.size() + 1);
}

void ShaderImplHLSL::SetLinkMessage(const std::string& log)
{
    // What the compiler said (warnings) stays before the linker's reason.
    std::string message = GetCompilerErrors();
    // An empty log gets the general sentence; a log "x" becomes "link error: x". Either way the
    // message is not empty, so back() below is valid.
    message += log.empty() ? std::string("error: the shader program did not link\n") : "link error: " + log;
    if (message.back() != '\n')
        message += '\n';
    // The old text was copied into message first, because SetMessage releases the buffer it came
    // from.
    SetMessage(message);
}

ErrorCode ShaderImplHLSL::Compile(const std::wstring& source)
{
    // Earlier results go first, so a failed recompile cannot leave code or constants of the
    // previous source behind. A device shader made earlier stays until Create or Release.
    ReleaseCom(m_code);
    ReleaseCom(m_messages);
    ReleaseCom(m_constants);
    try {
        // The length is tested before the text is converted: 16384 characters are compiled, 16385
        // are refused.
        if (source.size() > kMaxShaderSourceLength) {
            SetMessage("error: shader source of " + std::to_string(source.size()) + " characters; at most " +
                       std::to_string(kMaxShaderSourceLength) + " are compiled\n");
            return kErrDeviceCall;
        }
        const std::string text = WideToNarrow(source);
        const std::string profile = WideToNarrow(m_profile);
        const d3d9::Result result = d3d9::CompileShader(text.data(), text.size(), nullptr, nullptr, "main",
                                                        profile.c_str(), 0, &m_code, &m_messages, &m_constants);
        // Success needs both outputs as well as the result code. Messages are kept here too, so
        // warnings remain readable after a good compile.
        if (result == d3d9::kOk && m_code && m_constants)
            return kSuccess;
        ReleaseCom(m_code);
        ReleaseCom(m_constants);
        // The compiler's own text has precedence; the general one only fills a gap.
        if (!m_messages)
            SetMessage("error: the shader did not compile\n");
        return kErrDeviceCall;
    } catch (const std::exception& e) {
        SetMessage(std::string("error: ") + e.what() + "\n");
    } catch (...) {
        SetMessage("error: the shader did not compile\n");
    }
    // After an exception, outputs that were already assigned are dropped, so code and constants
    // exist only after success.
    ReleaseCom(m_code);
    ReleaseCom(m_constants);
    return kErrDeviceCall;
}

// Sends the parameters in list order and stops at the first failure; those before it have already
// been sent.
ErrorCode ShaderImplHLSL::UploadParameters(const ShaderParameterList& parameters)
{
    if (parameters.empty())
        return kSuccess;
    if (!m_constants || !m_device)
        return kErrDeviceCall;
    for (const std::unique_ptr<ShaderParameter>& p : parameters) {
        const d3d9::ConstantHandle constant = m_constants->GetConstantByName(nullptr, p->GetNarrowName().c_str());
        d3d9::Result result = d3d9::kOk;
        switch (p->GetKind()) {
        case kParameterFloat:
        case kParameterFloat2:
        case kParameterFloat3:
        case kParameterFloat4:
            result = m_constants->SetVector(m_device, constant, static_cast<const ShaderVectorParameter&>(*p).GetValues());
            break;
        case kParameterFloatArray:
        case kParameterFloat2Array:
        case kParameterFloat3Array:
        case kParameterFloat4Array: {
            const auto& array = static_cast<const ShaderArrayParameter&>(*p);
            // The count is in floats, not in vectors: three float2 elements have to arrive as 6.
            result = m_constants->SetFloatArray(m_device, constant, array.GetData(), array.GetFloatCount());
            break;
        }
        case kParameterMatrix4x4:
            result = m_constants->SetMatrix(m_device, constant,
                                            ToDeviceMatrix(static_cast<const ShaderMatrix4x4&>(*p).GetValue()));
            break;
        case kParameterTransformationMatrix: {
            d3d9::Matrix world = d3d9::MatrixIdentity(), projection = d3d9::MatrixIdentity(), value;
            switch (static_cast<const ShaderTransformationMatrix&>(*p).GetSelector()) {
            case kSelectWorld: result = m_device->GetTransform(d3d9::TransformState::World, &value); break;
            case kSelectProjection: result = m_device->GetTransform(d3d9::TransformState::Projection, &value); break;
            // World is multiplied first, then projection, and the product is transposed; the view
            // transform takes no part. If reading either transform fails, the product is still
            // computed, but the result check below keeps it from being sent.
            case kSelectWorldProjectionTransposed:
                result = m_device->GetTransform(d3d9::TransformState::World, &world);
                if (result == d3d9::kOk)
                    result = m_device->GetTransform(d3d9::TransformState::Projection, &projection);
                value = d3d9::MatrixTranspose(d3d9::MatrixMultiply(world, projection));
                break;
            default:
                // No caller uses another selector: nothing is sent.
                continue;
            }
            if (result == d3d9::kOk)
                result = m_constants->SetMatrix(m_device, constant, value);
            break;
        }
        // An unlisted kind is skipped without an error, and the loop goes on with the next
        // parameter.
        default: continue;
        }
        if (result != d3d9::kOk)
            return kErrDeviceCall;
    }
    return kSuccess;
}

std::string ShaderImplHLSL::GetCompilerErrors() const
{
    if (!m_messages || m_messages->GetBufferSize() == 0)
        return std::string();
    const auto* text = static_cast<const char*>(m_messages->GetBufferPointer());
    // The length is bounded by the buffer size, so text without a terminating zero is not read
    // past its end.
    return std::string(text, strnlen(text, m_messages->GetBufferSize()));
}

VertexShaderImplHLSL::~VertexShaderImplHLSL()
{
    ReleaseCom(m_deviceShader);
}

// Fails until Create has succeeded; a missing shader is an error here and does not unbind the
// current one.
ErrorCode VertexShaderImplHLSL::Bind()
{
    if (!m_device || !m_deviceShader || m_device->SetVertexShader(m_deviceShader) != d3d9::kOk)
        return kErrDeviceCall;
    return kSuccess;
}

// Does not look at m_deviceShader, so it also works after Release.
ErrorCode VertexShaderImplHLSL::Unbind()
{
    if (!m_device || m_device->SetVertexShader(nullptr) != d3d9::kOk)
        return kErrDeviceCall;
    return kSuccess;
}

// Needs the code of a successful Compile. The previous device shader is dropped first, so it does
// not survive a failed call. When the device or the code is missing, the log stays empty and the
// message is SetLinkMessage's general sentence.
ErrorCode VertexShaderImplHLSL::Create()
{
    ReleaseCom(m_deviceShader);
    std::string log;
    if (!m_device || !m_code ||
        m_device->CreateVertexShader(m_code->GetBufferPointer(), &m_deviceShader, &log) != d3d9::kOk) {
        SetLinkMessage(log);
        return kErrDeviceCall;
    }
    return kSuccess;
}

// Drops only the device shader; code and constants stay, so Create can run again without
// compiling.
ErrorCode VertexShaderImplHLSL::Release()
{
    ReleaseCom(m_deviceShader);
    return kSuccess;
}

PixelShaderImplHLSL::~PixelShaderImplHLSL()
{
    ReleaseCom(m_deviceShader);
}

ErrorCode PixelShaderImplHLSL::Bind()
{
    // The pixel shader has its own place on the device, so binding it leaves the vertex shader as
    // it is.
    if (!m_device || !m_deviceShader || m_device->SetPixelShader(m_deviceShader) != d3d9::kOk)
        return kErrDeviceCall;
    return kSuccess;
}

ErrorCode PixelShaderImplHLSL::Unbind()
{
    if (!m_device || m_device->SetPixelShader(nullptr) != d3d9::kOk)
        return kErrDeviceCall;
    return kSuccess;
}

// Follows the vertex version step by step: drop the old shader, create from m_code, and on failure
// add the log to the messages.
ErrorCode PixelShaderImplHLSL::Create()
{
    ReleaseCom(m_deviceShader);
    std::string log;
    if (!m_device || !m_code ||
        m_device->CreatePixelShader(m_code->GetBufferPointer(), &m_deviceShader, &log) != d3d9::kOk) {
        SetLinkMessage(log);
        return kErrDeviceCall;
    }
    return kSuccess;
}

ErrorCode PixelShaderImplHLSL::Release()
{
    ReleaseCom(m_deviceShader);
    return kSuccess;
}

} // namespace GPU
