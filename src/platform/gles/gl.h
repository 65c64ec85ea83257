#pragma once
// The one place the renderer reaches OpenGL ES 3.0 from. Only ES 3.0 calls are used, so
// the same code runs on WebGL 2.
#include <GLES3/gl3.h>

#include <string>

namespace engine::gles {

// Logs every pending GL error once per (error, place) as "GL error 0x0502
// (GL_INVALID_OPERATION) in <where>"; returns false when there was any.
bool checkGlErrors(const char* where);

// Compiles and links a program; on failure fills `error` with the driver's log.
GLuint buildProgram(const char* vertexSource, const char* fragmentSource, std::string* error);

}  // namespace engine::gles
