# The browser build: the engine, the renderer and the game compiled to WebAssembly, the
# content and the font packed beside it, and the page. Included from CMakeLists.txt when
# the compiler is emscripten; tests, benchmarks and the desktop front end are not built.
#
#   emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release && cmake --build build-web
#
# (scripts/web does this.) build-web/ then holds the whole page: index.html (the shell),
# vorsilt.js, vorsilt.wasm.gz and vorsilt.data.gz (and their plain forms for browsers that
# cannot inflate), manifest.webmanifest, the icons and sw.js.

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
list(FILTER WEB_FRONT_SOURCES EXCLUDE REGEX "src/platform/web/node_store.cpp")

# The bake the page loads (vorsilt_bake_art in CMakeLists.txt), made by the baker compiled
# like the page and run by plain node (the toolchain's emulator line adds a flag today's node
# refuses), so the bytes are those the page would have made itself.
find_program(VORSILT_NODE NAMES node nodejs REQUIRED)
vorsilt_bake_art(${VORSILT_FONT} ${VORSILT_NODE})
target_include_directories(vorsilt_bake_art PRIVATE ${VORSILT_WEB_INCLUDE})
# Compiled at once from the file beside it: the toolchain's asynchronous path would fetch it
# by a URL, which node refuses for a path.
target_link_options(vorsilt_bake_art PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  -sWASM_ASYNC_COMPILATION=0)
set_target_properties(vorsilt_bake_art PROPERTIES SUFFIX ".js")

# The engine, the game and the replay check, compiled once for the page and the node simulator below.
add_library(vorsilt_web_core OBJECT ${WEB_ENGINE_SOURCES} ${WEB_GAME_SOURCES} src/replay_check.cpp)
target_include_directories(vorsilt_web_core PUBLIC src ${VORSILT_WEB_INCLUDE})
# The toolchain's clang 14 has coroutines only as <experimental/coroutine> (platform/coro.h)
# and warns about that on every routine.
target_compile_options(vorsilt_web_core PUBLIC ${VORSILT_WARNINGS} -Wno-deprecated-experimental-coroutine)
target_compile_definitions(vorsilt_web_core PUBLIC VORSILT_VERSION="${PROJECT_VERSION}")
set(VORSILT_PCH_ENABLED ON CACHE BOOL "Precompile the common headers")
if(VORSILT_PCH_ENABLED)
  target_precompile_headers(vorsilt_web_core PRIVATE <nlohmann/json.hpp> <string> <vector> <map> <functional> <memory>
    <algorithm> "${CMAKE_SOURCE_DIR}/src/platform/reflect.h" "${CMAKE_SOURCE_DIR}/src/platform/scene.h")
endif()

# The page's program (src/app/web/main.cpp) on the browser's front end.
add_executable(vorsilt src/game.cpp src/app/web/main.cpp ${WEB_FRONT_SOURCES})
target_link_libraries(vorsilt PRIVATE vorsilt_web_core)
# A bench build (scripts/bench-web, into build-web-bench/) adds the benchmarks' busy frame
# (`?bench=busy`, bench/web); the shipped page carries no benchmark.
option(VORSILT_WEB_BENCH "Build the page with the benchmarks' busy frame (?bench=busy)" OFF)
if(VORSILT_WEB_BENCH)
  target_sources(vorsilt PRIVATE bench/busy_world.cpp)
  target_include_directories(vorsilt PRIVATE bench)
  target_compile_definitions(vorsilt PRIVATE VORSILT_WEB_BENCH=1)
endif()
# Content lives at /content in the page's file system (see the packing below).
target_compile_definitions(vorsilt PRIVATE VORSILT_SOURCE_DIR="")

# The headless simulator (`sim`, `replay`, `check-content`) as the page computes, run by node
# on the machine's own files: CI plays runs in it and checks their replays natively, and the
# other way round (tests/cross_build/run). Its record is in memory (node_store.cpp).
vorsilt_glob(NODE_APP_SOURCES src/app/*.cpp)
list(FILTER NODE_APP_SOURCES EXCLUDE REGEX "src/app/web/")
add_executable(vorsilt_node src/game.cpp ${NODE_APP_SOURCES}
  src/platform/services/launch.cpp src/platform/web/node_store.cpp)
target_link_libraries(vorsilt_node PRIVATE vorsilt_web_core)
target_compile_definitions(vorsilt_node PRIVATE VORSILT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_options(vorsilt_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  -sWASM_ASYNC_COMPILATION=0)
set_target_properties(vorsilt_node PROPERTIES SUFFIX ".js")

set(VORSILT_WEB_DIR ${CMAKE_SOURCE_DIR}/src/platform/web)
# Only the content the game loads (VORSILT_CONTENT_FILES), each at its own path under /content:
# the page hashes the same content as the other builds. It and the baked art are packed by the
# toolchain's packager, and gzipped beside it; the packager's script runs when the page's shell
# has the data (tools/web/pack-data.js).
set(VORSILT_WEB_CONTENT)
foreach(file ${VORSILT_CONTENT_FILES})
  list(APPEND VORSILT_WEB_CONTENT ${CMAKE_SOURCE_DIR}/content/${file})
endforeach()
set(VORSILT_WEB_TOOLS ${CMAKE_SOURCE_DIR}/tools/web)
set(VORSILT_DATA_PRE ${CMAKE_BINARY_DIR}/data-pre.js)
add_custom_command(OUTPUT ${VORSILT_DATA_PRE} ${CMAKE_BINARY_DIR}/vorsilt.data ${CMAKE_BINARY_DIR}/vorsilt.data.gz
  COMMAND ${VORSILT_NODE} ${VORSILT_WEB_TOOLS}/pack-data.js ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py
          ${CMAKE_BINARY_DIR} ${VORSILT_BAKED_ART} ${CMAKE_SOURCE_DIR}/content ${VORSILT_CONTENT_FILES}
  DEPENDS ${VORSILT_WEB_TOOLS}/pack-data.js ${VORSILT_WEB_CONTENT} ${VORSILT_BAKED_ART}
  COMMENT "Packing the content and the baked art"
  VERBATIM)
add_custom_target(vorsilt_data DEPENDS ${VORSILT_DATA_PRE})
set(VORSILT_WEB_LINK
  -sENVIRONMENT=web
  -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2
  # pre.js makes the context early, while the program downloads and compiles.
  -sGL_PREINITIALIZED_CONTEXT=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sEXIT_RUNTIME=0
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,stringToUTF8,lengthBytesUTF8,FS,addRunDependency,removeRunDependency,FS_createPath,FS_createDataFile
  "SHELL:--js-library ${VORSILT_WEB_DIR}/library_vorsilt.js"
  "SHELL:--pre-js ${VORSILT_DATA_PRE}"
  "SHELL:--pre-js ${VORSILT_WEB_DIR}/pre.js")
target_link_options(vorsilt PRIVATE ${VORSILT_WEB_LINK})
set_target_properties(vorsilt PROPERTIES SUFFIX ".js"
  LINK_DEPENDS "${VORSILT_WEB_DIR}/library_vorsilt.js;${VORSILT_WEB_DIR}/pre.js;${VORSILT_DATA_PRE}")
add_dependencies(vorsilt vorsilt_data)

# The page around the program: the shell with the files' sizes, the program gzipped, the
# manifest and icons, and the service worker (Workbox, from tools/web/node_modules, which
# scripts/setup installs).
set(VORSILT_PAGE_SOURCES ${VORSILT_WEB_DIR}/index.html ${VORSILT_WEB_DIR}/manifest.webmanifest
  ${CMAKE_SOURCE_DIR}/dist/vorsilt.svg ${CMAKE_SOURCE_DIR}/dist/vorsilt-maskable.svg ${VORSILT_WEB_TOOLS}/pack-page.js
  ${VORSILT_WEB_TOOLS}/package-lock.json ${CMAKE_SOURCE_DIR}/dist/privacy.html)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sw.js ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/vorsilt.wasm.gz
  COMMAND ${VORSILT_NODE} ${VORSILT_WEB_TOOLS}/pack-page.js ${CMAKE_BINARY_DIR} ${VORSILT_WEB_DIR} ${CMAKE_SOURCE_DIR}/dist
  DEPENDS vorsilt $<TARGET_FILE:vorsilt> ${CMAKE_BINARY_DIR}/vorsilt.data.gz ${VORSILT_PAGE_SOURCES}
  COMMENT "Finishing the page: icons, manifest, service worker"
  VERBATIM)
add_custom_target(vorsilt_page ALL DEPENDS ${CMAKE_BINARY_DIR}/sw.js)
