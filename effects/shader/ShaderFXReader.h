// Readers of shader-effect files: each takes its XML element (or, for a
// condition, its text) and returns the new part, or null after writing the
// reason to the log in one line. A failing member fails its list and a
// failing list fails the effect; only the first fault is reported and
// nothing of a refused effect remains.
//
// Pictures are resolved against the folder of ShaderFXList's current file.
#pragma once

#include "effects/shader/FXAnimationShape.h"
#include "effects/shader/FXPass.h"
#include "effects/shader/FXPassCondition.h"
#include "effects/shader/FXSampler.h"
#include "effects/shader/FXShader.h"
#include "effects/shader/FXShape.h"
#include "effects/shader/FXTexture.h"
#include "effects/shader/FXVariable.h"
#include "effects/shader/ShaderFXEffect.h"

#include <memory>
#include <string>

class XmlElement;

// The "shader_fx" element: the checked effect with its required level.
std::unique_ptr<ShaderFXEffect> ReadShaderFXEffect(const XmlElement* element);

std::unique_ptr<FXVariableList> ReadFXVariableList(const XmlElement* element);
std::unique_ptr<FXShapeList> ReadFXShapeList(const XmlElement* element);
std::unique_ptr<FXTextureList> ReadFXTextureList(const XmlElement* element);
std::unique_ptr<FXSamplerList> ReadFXSamplerList(const XmlElement* element);
std::unique_ptr<FXShaderList> ReadFXShaderList(const XmlElement* element);
// Null also, without a message of its own, when the element holds no pass.
std::unique_ptr<FXPassList> ReadFXPassList(const XmlElement* element);

std::unique_ptr<FXVariable> ReadFXVariable(const XmlElement* element);
std::unique_ptr<FXTexture_RenderTarget> ReadFXRenderTarget(const XmlElement* element);
std::unique_ptr<FXTexture_FromFile> ReadFXPicture(const XmlElement* element);
std::unique_ptr<FXSampler> ReadFXSampler(const XmlElement* element);
// The element's name ("vertex_shader" or "pixel_shader") gives the kind.
std::unique_ptr<FXShader> ReadFXShader(const XmlElement* element);
std::unique_ptr<FXPresetShape> ReadFXPresetShape(const XmlElement* element);
// The "animation_shape" element with its "Animation"; without "control_mode"
// the shape runs at a speed.
std::unique_ptr<FXAnimationShape> ReadAnimationShape(const XmlElement* element);
std::unique_ptr<FXPass> ReadFXPass(const XmlElement* element);
// Null, without a message, for a text without tokens.
std::unique_ptr<FXPassCondition> ReadFXPassCondition(const std::wstring& text);
