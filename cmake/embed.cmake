# Embedding files into a library as bytes, so that the binary runs without them beside it: the
# data assets and the interface fonts both go this one way.
#
#   squash_embed(OUTPUT <source.cpp> TABLE <Namespace::Function> FILES <file>... [NAMES <name>...])
#
# adds a build step that writes <source.cpp>, which defines
#   const Engine::EmbeddedAsset* Namespace::Function();   (engine/assets.h)
# a table of the files, each under its file name (or the NAMES given, in the same order),
# ending with an entry whose name is null. Add the source to a library that links the engine.
#
# Run with -P, this file is the step itself:
#   cmake -DOUT=a.cpp -DTABLE=Ns::Fn "-DFILES=a;b" "-DNAMES=x;y" -P embed.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  string(REGEX MATCH "^(.*)::([A-Za-z_][A-Za-z0-9_]*)$" qualified "${TABLE}")
  if(NOT qualified)
    message(FATAL_ERROR "embed.cmake: TABLE must be Namespace::Function, got '${TABLE}'")
  endif()
  set(space "${CMAKE_MATCH_1}")
  set(function "${CMAKE_MATCH_2}")
  list(LENGTH FILES count)
  list(LENGTH NAMES named)
  if(named GREATER 0 AND NOT named EQUAL count)
    message(FATAL_ERROR "embed.cmake: ${named} NAMES for ${count} FILES")
  endif()
  set(body "// Generated at build time by cmake/embed.cmake. Do not edit.\n")
  string(APPEND body "#include \"engine/assets.h\"\n\nnamespace {\n\n")
  set(entries "")
  set(i 0)
  foreach(f ${FILES})
    if(named GREATER 0)
      list(GET NAMES ${i} name)
    else()
      get_filename_component(name ${f} NAME)
    endif()
    file(READ ${f} hex HEX)
    string(LENGTH "${hex}" hexlen)
    math(EXPR size "${hexlen} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # One zero more, so that text files read as C strings too; not counted in the size.
    string(APPEND body "const unsigned char file${i}[] = {${bytes}0x00};\n")
    string(APPEND entries "    {\"${name}\", reinterpret_cast<const char*>(file${i}), ${size}},\n")
    math(EXPR i "${i} + 1")
  endforeach()
  string(APPEND body "\nconst Engine::EmbeddedAsset table[] = {\n${entries}    {nullptr, nullptr, 0}};\n\n")
  string(APPEND body "}  // namespace\n\nnamespace ${space} {\n\n")
  string(APPEND body "const Engine::EmbeddedAsset* ${function}();\n")
  string(APPEND body "const Engine::EmbeddedAsset* ${function}() { return table; }\n\n")
  string(APPEND body "}  // namespace ${space}\n")
  file(WRITE ${OUT} "${body}")
  return()
endif()

set(SQUASH_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(squash_embed)
  cmake_parse_arguments(EMBED "" "OUTPUT;TABLE" "FILES;NAMES" ${ARGN})
  if(NOT EMBED_OUTPUT OR NOT EMBED_TABLE OR NOT EMBED_FILES)
    message(FATAL_ERROR "squash_embed needs OUTPUT, TABLE and FILES")
  endif()
  add_custom_command(
    OUTPUT ${EMBED_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DOUT=${EMBED_OUTPUT} -DTABLE=${EMBED_TABLE}
            "-DFILES=${EMBED_FILES}" "-DNAMES=${EMBED_NAMES}" -P ${SQUASH_EMBED_SCRIPT}
    DEPENDS ${EMBED_FILES} ${SQUASH_EMBED_SCRIPT}
    COMMENT "Embedding ${EMBED_TABLE}"
    VERBATIM)  # keeps the ";" of a list of several files away from the shell
endfunction()
