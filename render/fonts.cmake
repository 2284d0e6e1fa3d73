# Embeds the interface fonts (DejaVu Sans and DejaVu Sans Bold from Debian's fonts-dejavu-core)
# into the render library as byte arrays, so the game draws text without files beside it.
#
# Included by render/CMakeLists.txt, it defines RENDER_FONT_SOURCES (the generated source to
# add to the library). Run with -P it is the generator itself:
#   cmake -DOUT=fonts.cpp -DREGULAR=a.ttf -DBOLD=b.ttf -P fonts.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  set(body "// Generated at build time from the DejaVu fonts. Do not edit.\n")
  string(APPEND body "#include \"render/text.h\"\n\nnamespace {\n")
  foreach(face REGULAR BOLD)
    file(READ ${${face}} hex HEX)
    string(LENGTH "${hex}" hexlen)
    math(EXPR size_${face} "${hexlen} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND body "const unsigned char k${face}[] = {${bytes}0x00};\n")
  endforeach()
  string(APPEND body "}  // namespace\n\nnamespace Render {\n")
  string(APPEND body "std::span<const unsigned char> EmbeddedFont(FontFace face) {\n")
  string(APPEND body "    if (face == FontFace::Bold) return {kBOLD, ${size_BOLD}};\n")
  string(APPEND body "    return {kREGULAR, ${size_REGULAR}};\n}\n}  // namespace Render\n")
  file(WRITE ${OUT} "${body}")
  return()
endif()

set(RENDER_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH
    "Folder holding DejaVuSans.ttf and DejaVuSans-Bold.ttf (Debian: fonts-dejavu-core)")
set(RENDER_FONT_REGULAR ${RENDER_FONT_DIR}/DejaVuSans.ttf)
set(RENDER_FONT_BOLD ${RENDER_FONT_DIR}/DejaVuSans-Bold.ttf)
foreach(font ${RENDER_FONT_REGULAR} ${RENDER_FONT_BOLD})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "Font ${font} not found: install Debian's fonts-dejavu-core "
                        "(scripts/bootstrap) or set RENDER_FONT_DIR.")
  endif()
endforeach()
set(RENDER_FONT_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/embedded_fonts.cpp)
add_custom_command(
  OUTPUT ${RENDER_FONT_SOURCES}
  COMMAND ${CMAKE_COMMAND} -DOUT=${RENDER_FONT_SOURCES} -DREGULAR=${RENDER_FONT_REGULAR}
          -DBOLD=${RENDER_FONT_BOLD} -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${RENDER_FONT_REGULAR} ${RENDER_FONT_BOLD} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Embedding the interface fonts")
