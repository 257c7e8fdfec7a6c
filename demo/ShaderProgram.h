#ifndef OV_DEMO_SHADERPROGRAM_H
#define OV_DEMO_SHADERPROGRAM_H

#include <string>

// A linked vertex + fragment program. Needs a current context for every call;
// a program not released goes with its context.
class ShaderProgram {
public:
    ShaderProgram() = default;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Compiles and links; on failure returns false and leaves the driver's
    // log in error().
    bool build(const char* vertexSource, const char* fragmentSource);
    void release();

    unsigned id() const { return program; }
    // -1 for uniforms the driver optimised away, which glUniform ignores.
    int uniform(const char* name) const;
    const std::string& error() const { return log; }

private:
    unsigned compile(unsigned type, const char* source);

    unsigned program = 0;
    std::string log;
};

#endif
