# The browser build: the engine, the renderer and the game compiled to WebAssembly, the
# content and the font packed beside it, and the page. Included from CMakeLists.txt when
# the compiler is emscripten; tests, benchmarks and the desktop front end are not built.
#
#   emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release && cmake --build build-web
#
# (scripts/web does this.) build-web/ then holds index.html, vorsilt.js, vorsilt.wasm and
# vorsilt.data: the whole page.

# Header-only libraries come from the machine's own packages; emscripten searches only its
# sysroot, so copy just those folders in rather than exposing /usr/include.
set(VORSILT_WEB_INCLUDE ${CMAKE_BINARY_DIR}/include)
foreach(lib nlohmann stb)
  find_path(VORSILT_${lib}_DIR ${lib} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(COPY ${VORSILT_${lib}_DIR}/${lib} DESTINATION ${VORSILT_WEB_INCLUDE})
endforeach()
find_file(VORSILT_FONT DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu NO_CMAKE_FIND_ROOT_PATH REQUIRED)

vorsilt_glob(WEB_ENGINE_SOURCES src/platform/*.cpp)
# The SQLite record is the desktop's, and so is starting programs: the browser keeps its
# own record (web/store_web.cpp) and opens things itself (web/launch_web.cpp).
list(FILTER WEB_ENGINE_SOURCES EXCLUDE REGEX "src/platform/(desktop|web)/|src/platform/(store_sqlite|services/launch).cpp")
vorsilt_glob(WEB_GAME_SOURCES src/run/*.cpp src/enemies/*.cpp src/powerups/*.cpp src/progression/*.cpp src/ui/*.cpp)
vorsilt_glob(WEB_FRONT_SOURCES src/platform/web/*.cpp)

# The benchmarks' busy frame rides along (`?bench=busy`, bench/web): a few kilobytes.
add_executable(vorsilt ${WEB_ENGINE_SOURCES} src/game.cpp ${WEB_GAME_SOURCES} ${WEB_FRONT_SOURCES} bench/busy_world.cpp)
target_include_directories(vorsilt PRIVATE src bench ${VORSILT_WEB_INCLUDE})
# The toolchain's clang 14 has coroutines only as <experimental/coroutine> (platform/coro.h)
# and warns about that on every routine.
target_compile_options(vorsilt PRIVATE ${VORSILT_WARNINGS} -Wno-deprecated-experimental-coroutine)
# Content lives at /content in the page's file system (see the packing below).
target_compile_definitions(vorsilt PRIVATE VORSILT_VERSION="${PROJECT_VERSION}" VORSILT_SOURCE_DIR="")
set(VORSILT_PCH_ENABLED ON CACHE BOOL "Precompile the common headers")
if(VORSILT_PCH_ENABLED)
  target_precompile_headers(vorsilt PRIVATE <nlohmann/json.hpp> <string> <vector> <map> <functional> <memory>
    <algorithm> "${CMAKE_SOURCE_DIR}/src/platform/reflect.h" "${CMAKE_SOURCE_DIR}/src/platform/scene.h")
endif()

set(VORSILT_WEB_DIR ${CMAKE_SOURCE_DIR}/src/platform/web)
# Only the content's data files: the page needs nothing else from the tree.
file(GLOB_RECURSE VORSILT_WEB_CONTENT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
set(VORSILT_WEB_LINK
  -sENVIRONMENT=web
  -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sEXIT_RUNTIME=0
  -sFILESYSTEM=1 -lidbfs.js
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,stringToUTF8,lengthBytesUTF8,FS,addRunDependency,removeRunDependency
  "SHELL:--js-library ${VORSILT_WEB_DIR}/library_vorsilt.js"
  "SHELL:--pre-js ${VORSILT_WEB_DIR}/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  # The renderer looks for the font where Debian keeps it.
  "SHELL:--preload-file ${VORSILT_FONT}@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
  "SHELL:--exclude-file *.md")
target_link_options(vorsilt PRIVATE ${VORSILT_WEB_LINK})
set_target_properties(vorsilt PROPERTIES SUFFIX ".js"
  LINK_DEPENDS "${VORSILT_WEB_DIR}/library_vorsilt.js;${VORSILT_WEB_DIR}/pre.js;${VORSILT_WEB_CONTENT}")
configure_file(${VORSILT_WEB_DIR}/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/vorsilt.svg ${CMAKE_BINARY_DIR}/vorsilt.svg COPYONLY)
