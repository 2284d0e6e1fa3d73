# The web build's toolchain setup, included by the top CMakeLists.txt under emcmake.
#
# Debian's header-only libraries (glm, nlohmann-json, stb) serve the wasm compiler as they
# are, but /usr/include as a whole would bring glibc's headers in; a folder of links holds
# just those three. There is no SQLite, SDL or GoogleTest for wasm: the web backend brings
# its own settings stores, and the tests run natively and in a browser.
set(SQUASH_WEB_DEPS ${CMAKE_BINARY_DIR}/web-deps)
file(MAKE_DIRECTORY ${SQUASH_WEB_DEPS})
foreach(dep glm nlohmann stb)
  if(NOT EXISTS /usr/include/${dep})
    message(FATAL_ERROR "/usr/include/${dep} not found: run scripts/bootstrap")
  endif()
  file(CREATE_LINK /usr/include/${dep} ${SQUASH_WEB_DEPS}/${dep} SYMBOLIC)
endforeach()

add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${SQUASH_WEB_DEPS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${SQUASH_WEB_DEPS})
# WebGL 2 comes with the link flags of the page (platform/web), not a library.
add_library(GLESv2 INTERFACE IMPORTED)
target_include_directories(GLESv2 SYSTEM INTERFACE ${SQUASH_WEB_DEPS})

# -O2: the size and speed of -O3 at a shorter build (every source is compiled once, for the
# page and the node build alike). The code that reads and writes files, links and summaries
# is compiled for size instead (see the top CMakeLists.txt).
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

# libc++ 13 has the coroutines under std::experimental (engine/coro.h).
add_compile_options(-Wno-deprecated-experimental-coroutine)

# The data loaders catch the JSON parser's exceptions to name a broken file's fault.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
