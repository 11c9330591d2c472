#pragma once
#include <GL/glew.h>

#include <string>
#include <unordered_map>

#include "engine/Math.h"

// A linked shader program with its uniform locations looked up once.
class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; on failure fills `err` with the driver's log and returns false.
    bool build(const std::string& name, const std::string& vs, const std::string& fs, std::string& err);
    void use() const { glUseProgram(id_); }
    GLint loc(const char* name);
    void set(const char* n, int v) { glUniform1i(loc(n), v); }
    void set(const char* n, float v) { glUniform1f(loc(n), v); }
    void set(const char* n, const Vec2& v) { glUniform2fv(loc(n), 1, &v.x); }
    void set(const char* n, const Vec3& v) { glUniform3fv(loc(n), 1, &v.x); }
    void set(const char* n, const Vec4& v) { glUniform4fv(loc(n), 1, &v.x); }
    void set(const char* n, const Mat4& m) { glUniformMatrix4fv(loc(n), 1, GL_FALSE, &m[0][0]); }
    void set(const char* n, const glm::mat3& m) { glUniformMatrix3fv(loc(n), 1, GL_FALSE, &m[0][0]); }
    GLuint id() const { return id_; }

private:
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> locs_;
};

// Colour + depth render target, optionally multisampled.
struct GlTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0, samples = 0;
    // (Re)creates the target when the size or sample count differs; false if incomplete.
    bool ensure(int w, int h, int samples);
    void release();
    ~GlTarget() { release(); }
};

// Keeps the GL driver's libraries loaded until the process ends. The GL loader unloads them when
// the last context goes, and the allocations their globals still point to would then read as
// leaks to a leak checker; loaded, they stay reachable, and real leaks stand out. Call it with a
// context current (the driver is loaded by then).
void keepGlDriverLoaded();
