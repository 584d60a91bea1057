/*
 * Turns compiled shader code into a linked GL program of one stage and keeps with it the register
 * count and varyings read from the code's header. Build must succeed before the program is used,
 * and DestroyGL gives the program back.
 */
#include "platform/d3d9/Shader.h"

#include <epoxy/gl.h>

#include <cstring>
#include <string>

namespace d3d9 {

unsigned BuildStageProgram(ShaderStage stage, const char* glsl, std::string* log)
{
    const GLuint program =
        glCreateShaderProgramv(stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, 1, &glsl);
    GLint linked = GL_FALSE;
    if (program)
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // GL can return a program name even when compiling or linking failed, so the link status
    // decides. The failed program is kept until its log has been read.
    if (program && linked == GL_TRUE)
        return program;
    if (program && log) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        log->assign(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
        if (length > 0)
            glGetProgramInfoLog(program, length, nullptr, log->data());
    }
    if (program)
        glDeleteProgram(program);
    return 0;
}

bool ShaderObject::Build(const void* code, std::string* log)
{
    ShaderCodeInfo info;
    if (!ReadShaderCode(code, &info) || info.stage != m_stage) {
        if (log)
            *log = "error: the code is no compiled code of this stage\n";
        return false;
    }
    // The GLSL text lies inside `code`, so it is used here and no pointer to it is kept.
    m_program = BuildStageProgram(m_stage, info.glsl, log);
    m_constantRegisters = info.constantRegisters;
    std::memcpy(m_varyings, info.varyings, sizeof m_varyings);
    return m_program != 0;
}

void ShaderObject::DestroyGL()
{
    if (m_program)
        glDeleteProgram(m_program);
    // Zero marks the program as gone, so a repeated call deletes nothing.
    m_program = 0;
}

} // namespace d3d9
