/*
 * Turns a pair of GLSL sources into a linked program object and keeps the driver's text when a
 * step fails. build() drops the earlier program, compiles both stages through compile(), links
 * them and keeps the id only if linking worked; the log is written on failure alone. Uniform
 * lookups use that id, so they come after a successful build().
 */
#include <GL/glew.h>

#include "ShaderProgram.h"

#include <vector>

namespace {

std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing null. With no log it is 0, and the single zeroed byte
    // still gives an empty string.
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return text.data();
}

} // namespace

void ShaderProgram::release() {
    if (program != 0)
        glDeleteProgram(program);
    program = 0;
}

unsigned ShaderProgram::compile(unsigned type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        log = (type == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") +
              infoLog(shader, false);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool ShaderProgram::build(const char* vertexSource, const char* fragmentSource) {
    release();
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    if (vs == 0)
        return false;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (fs == 0) {
        // The vertex shader is not attached to a program yet, so it would leak on this path.
        glDeleteShader(vs);
        return false;
    }
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The program keeps what it needs; the shader objects can go.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The log has to be read before release() deletes the program that holds it.
        log = "link: " + infoLog(program, true);
        release();
        return false;
    }
    return true;
}

int ShaderProgram::uniform(const char* name) const {
    return glGetUniformLocation(program, name);
}
