// OpenGL ES 3.0, for the renderer's own files only: the rest of the code sees the runtime's
// types, never GL.
#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace td::render {

// Compiles and links a program from vertex and fragment source; 0 with error filled (the
// stage and the driver's log) when either fails.
GLuint buildProgram(const char* name, const char* vertexSource, const char* fragmentSource,
                    std::string& error);

}  // namespace td::render
