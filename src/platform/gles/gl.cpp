/*
 * Turns GLSL source into linked programs and drains GL's error queue into the log. buildProgram
 * sends both sources through compile, and that step and the link step both ask succeeded for the
 * verdict and the driver's text. A zero name stands for failure, and whatever was made up to that
 * point has been deleted by then. The calls need a current GL context.
 */
#include "platform/gles/gl.h"

#include <cstdio>
#include <set>
#include <utility>

#include "platform/log.h"

namespace engine::gles {

namespace {

const char* errorName(GLenum e) {
    switch (e) {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        default: return "unknown";
    }
}

// Whether a compile or link worked; if not, the driver's log goes to `error`.
template <class GetStatus, class GetLog>
bool succeeded(GLuint id, GLenum status, GetStatus getStatus, GetLog getLog, const char* what, std::string* error) {
    GLint ok = 0;
    getStatus(id, status, &ok);
    if (ok) return true;
    char log[2048] = {0};
    // The buffer starts zeroed and its last byte is held back, so the text stays terminated even
    // if the driver writes nothing.
    getLog(id, sizeof log - 1, nullptr, log);
    if (error) *error = std::string(what) + ": " + log;
    return false;
}

GLuint compile(GLenum kind, const char* source, std::string* error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    if (succeeded(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog,
                  kind == GL_VERTEX_SHADER ? "vertex shader" : "fragment shader", error))
        return s;
    glDeleteShader(s);
    return 0;
}

}  // namespace

bool checkGlErrors(const char* where) {
    // A broken state repeats its error every frame; one line per kind and place is enough.
    static std::set<std::pair<GLenum, std::string>> reported;
    bool clean = true;
    // GL may hold several error flags and hands out one per call, so it is asked until none is
    // left. The cap ends the loop on a context that keeps answering with an error.
    for (int guard = 0; guard < 16; ++guard) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        clean = false;
        // A repeat is not logged again but still makes the result false.
        if (reported.insert({e, where}).second) {
            char line[160];
            std::snprintf(line, sizeof line, "GL error 0x%04x (%s) in %s", static_cast<unsigned>(e), errorName(e),
                          where);
            logLine(line);
        }
    }
    return clean;
}

GLuint buildProgram(const char* vertexSource, const char* fragmentSource, std::string* error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // While attached, a shader is only marked for deletion; it goes when the program does, so p is
    // the one name to keep.
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (succeeded(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "link", error)) return p;
    glDeleteProgram(p);
    return 0;
}

}  // namespace engine::gles
