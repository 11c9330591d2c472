#include "render/GlUtil.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <vector>

namespace {

GLuint compile(GLenum type, const std::string& src, std::string& err) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, log.data());
        err = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// The libraries the GL loader opens at run time: the vendor's GLX/EGL part and the DRI driver.
bool isGlDriver(const char* path) {
    return std::strstr(path, "/dri/") || std::strstr(path, "libGLX_") || std::strstr(path, "libEGL_") ||
           std::strstr(path, "libgallium");
}

int pinGlDriver(dl_phdr_info* info, size_t, void*) {
    const char* path = info->dlpi_name;
    // Already loaded: this only marks it never to be unloaded.
    if (path && *path && isGlDriver(path)) dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

}  // namespace

void keepGlDriverLoaded() {
    dl_iterate_phdr(pinGlDriver, nullptr);
}

// Sanitizer builds: allocations that system libraries keep for the life of the process on purpose
// (the desktop bus that SDL opens, fontconfig's configuration, the GL driver's caches) are no
// leaks of ours. Everything else is still reported. Read by the leak checker at exit; it lives
// here because every program that opens a window links this file.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:swrast_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libGLX_mesa.so\n"
           "leak:libEGL_mesa.so\n";
}

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

bool GlProgram::build(const std::string& name, const std::string& vs, const std::string& fs,
                      std::string& err) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, err);
    if (!v) {
        err = name + ": " + err;
        return false;
    }
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, err);
    if (!f) {
        glDeleteShader(v);
        err = name + ": " + err;
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
        glGetProgramInfoLog(p, len, nullptr, log.data());
        err = name + ": link: " + log.data();
        glDeleteProgram(p);
        return false;
    }
    if (id_) glDeleteProgram(id_);
    id_ = p;
    locs_.clear();
    return true;
}

GLint GlProgram::loc(const char* name) {
    auto it = locs_.find(name);
    if (it != locs_.end()) return it->second;
    const GLint l = glGetUniformLocation(id_, name);
    locs_.emplace(name, l);
    return l;
}

bool GlTarget::ensure(int w, int h, int s) {
    if (fbo && w == width && h == height && s == samples) return true;
    release();
    width = w;
    height = h;
    samples = s;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    if (s > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    if (s > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, w, h);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return ok;
}

void GlTarget::release() {
    if (depth) glDeleteRenderbuffers(1, &depth);
    if (color) glDeleteRenderbuffers(1, &color);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    fbo = color = depth = 0;
    width = height = samples = 0;
}
