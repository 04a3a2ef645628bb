# The browser build, with Emscripten (scripts/web.sh): the common codecs, the engine core, the
# headless backends and the game's subsystems compiled to WebAssembly, and web_checks, a test
# program run under Node.js. Included from the top-level CMakeLists.txt.

# C++ exceptions carry screen errors and failed routines: JS-based exceptions, caught.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# The C++ library here keeps coroutines under std::experimental: a shim brings them into std,
# and clang then warns that the experimental ones are deprecated.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/platform/web/compat)
add_compile_options(-Wno-deprecated-experimental-coroutine -mtail-call)
add_link_options(-mtail-call)
# Only the calls that must be tail calls (a routine handing over to the next) are made so: this
# compiler's other tail calls can pass an argument by a pointer into the frame they leave (a
# template copied at a position read as garbage).
add_compile_options(-fno-optimize-sibling-calls)

# The browser runs the game on one thread.
add_library(Threads::Threads INTERFACE IMPORTED)
# The JSON library is header-only: the host's copy, on its own include path so that no other
# host header can be found from the browser build.
find_path(KANAFALL_HOST_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${KANAFALL_HOST_NLOHMANN_DIR}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/host-headers)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/host-headers)

add_subdirectory(${CMAKE_SOURCE_DIR}/common ${CMAKE_BINARY_DIR}/common)
add_subdirectory(${CMAKE_SOURCE_DIR}/platform ${CMAKE_BINARY_DIR}/platform)

add_library(kanafall_game STATIC ${KANAFALL_GAME_SOURCES})
target_include_directories(kanafall_game PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kanafall_game PUBLIC kanafall_platform_core PRIVATE kanafall_warnings)

add_executable(web_checks ${CMAKE_SOURCE_DIR}/tests/web/WebChecks.cpp)
target_link_libraries(web_checks PRIVATE kanafall_game kanafall_platform_headless kanafall_warnings)
# One file that Node.js runs with the host's files in reach (the shipped screens).
target_link_options(web_checks PRIVATE -sENVIRONMENT=node -sSINGLE_FILE=1 -sNODERAWFS=1
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
set_target_properties(web_checks PROPERTIES SUFFIX ".js")

# The game in a browser page: kanafall.js (the loader), kanafall.wasm and kanafall.data (the
# screens and the build settings, preloaded into the page's file system), put together with the
# page by scripts/web.sh into site/.
add_executable(kanafall ${CMAKE_SOURCE_DIR}/app/WebMain.cpp ${CMAKE_SOURCE_DIR}/app/StartGameOp.cpp)
target_link_libraries(kanafall PRIVATE kanafall_game kanafall_platform_web kanafall_warnings)
target_link_options(kanafall PRIVATE -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -lidbfs.js
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/screens@/screens"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/app/kanafall.settings.json@/kanafall.settings.json")
set_target_properties(kanafall PROPERTIES SUFFIX ".js")

# The game's sounds, made by our own synthesiser (built here too and run under Node.js) into
# sounds/, which scripts/web.sh puts beside the page as Sounds/.
add_executable(kanafall-synth ${CMAKE_SOURCE_DIR}/tools/synth/main.cpp ${CMAKE_SOURCE_DIR}/tools/synth/Dsp.cpp
  ${CMAKE_SOURCE_DIR}/tools/synth/Clips.cpp ${CMAKE_SOURCE_DIR}/tools/synth/Wav.cpp)
target_link_libraries(kanafall-synth PRIVATE kanafall_warnings)
target_link_options(kanafall-synth PRIVATE -sENVIRONMENT=node -sSINGLE_FILE=1 -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=1)
set_target_properties(kanafall-synth PROPERTIES SUFFIX ".js")
include(${CMAKE_SOURCE_DIR}/tools/SoundClips.cmake)
set(KANAFALL_WEB_SOUND_FILES ${KANAFALL_SOUND_CLIPS})
list(TRANSFORM KANAFALL_WEB_SOUND_FILES PREPEND "${CMAKE_BINARY_DIR}/sounds/")
list(TRANSFORM KANAFALL_WEB_SOUND_FILES APPEND ".wav")
find_program(KANAFALL_NODE node REQUIRED)
add_custom_command(
  OUTPUT ${KANAFALL_WEB_SOUND_FILES}
  COMMAND ${KANAFALL_NODE} $<TARGET_FILE:kanafall-synth> "${CMAKE_BINARY_DIR}/sounds" ${KANAFALL_SOUND_CLIPS}
  DEPENDS kanafall-synth
  COMMENT "Synthesising the game's sounds"
  VERBATIM)
add_custom_target(kanafall_web_sounds ALL DEPENDS ${KANAFALL_WEB_SOUND_FILES})
