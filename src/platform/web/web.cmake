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
list(FILTER WEB_FRONT_SOURCES EXCLUDE REGEX "src/platform/web/bake_art.cpp")

# The atlas and the font's fields are made when the page is built, not when it starts
# (web/bake_art.cpp, gles/baked_art.h): node runs the baker, compiled like the page, and
# the page loads the bake as it is. Changed art, font or rasterising code bakes again.
add_executable(vorsilt_bake_art src/platform/web/bake_art.cpp src/platform/art.cpp src/platform/data_reader.cpp
  src/platform/reflect.cpp src/platform/log.cpp src/platform/gles/atlas.cpp src/platform/gles/font.cpp
  src/platform/gles/stb_impl.cpp src/platform/gles/baked_art.cpp)
target_include_directories(vorsilt_bake_art PRIVATE src ${VORSILT_WEB_INCLUDE})
target_compile_options(vorsilt_bake_art PRIVATE ${VORSILT_WARNINGS})
target_compile_definitions(vorsilt_bake_art PRIVATE VORSILT_VERSION="${PROJECT_VERSION}" VORSILT_SOURCE_DIR="")
# Compiled at once from the file beside it: the toolchain's asynchronous path would fetch it
# by a URL, which node refuses for a path.
target_link_options(vorsilt_bake_art PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  -sWASM_ASYNC_COMPILATION=0)
set_target_properties(vorsilt_bake_art PROPERTIES SUFFIX ".js")
file(GLOB_RECURSE VORSILT_WEB_ART CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/art/*.json)
set(VORSILT_BAKED_ART ${CMAKE_BINARY_DIR}/baked/art.bin)
# Plain node: the toolchain's emulator line adds a flag today's node refuses.
find_program(VORSILT_NODE NAMES node nodejs REQUIRED)
add_custom_command(OUTPUT ${VORSILT_BAKED_ART}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/baked
  COMMAND ${VORSILT_NODE} $<TARGET_FILE:vorsilt_bake_art> ${CMAKE_SOURCE_DIR}/content/art ${VORSILT_FONT} ${VORSILT_BAKED_ART}
  DEPENDS vorsilt_bake_art ${VORSILT_WEB_ART} ${VORSILT_FONT}
  COMMENT "Baking the atlas and the font's fields"
  VERBATIM)
add_custom_target(vorsilt_baked_art DEPENDS ${VORSILT_BAKED_ART})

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
  # pre.js makes the context early, while the program downloads and compiles.
  -sGL_PREINITIALIZED_CONTEXT=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sEXIT_RUNTIME=0
  -sFILESYSTEM=1 -lidbfs.js
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,stringToUTF8,lengthBytesUTF8,FS,addRunDependency,removeRunDependency
  "SHELL:--js-library ${VORSILT_WEB_DIR}/library_vorsilt.js"
  "SHELL:--pre-js ${VORSILT_WEB_DIR}/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  # The font comes only as its bake: the page draws from the baked fields.
  "SHELL:--preload-file ${VORSILT_BAKED_ART}@/baked/art.bin"
  "SHELL:--exclude-file *.md")
target_link_options(vorsilt PRIVATE ${VORSILT_WEB_LINK})
set_target_properties(vorsilt PROPERTIES SUFFIX ".js"
  LINK_DEPENDS "${VORSILT_WEB_DIR}/library_vorsilt.js;${VORSILT_WEB_DIR}/pre.js;${VORSILT_WEB_CONTENT};${VORSILT_BAKED_ART}")
add_dependencies(vorsilt vorsilt_baked_art)
configure_file(${VORSILT_WEB_DIR}/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/vorsilt.svg ${CMAKE_BINARY_DIR}/vorsilt.svg COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/privacy.html ${CMAKE_BINARY_DIR}/privacy.html COPYONLY)
