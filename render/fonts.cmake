# Embeds the interface fonts (DejaVu Sans and DejaVu Sans Bold from Debian's fonts-dejavu-core,
# cut down to the glyphs the game draws) into the render library as byte arrays, so the game
# draws text without files beside it.
#
# Included by render/CMakeLists.txt, it defines RENDER_FONT_SOURCES (the generated source to
# add to the library); render/embedded_font.cpp reads the faces from its table.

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
# Only the glyphs the game can draw are embedded (a phone downloads them): printable ASCII,
# Latin-1 (a malformed UTF-8 byte stands for its Latin-1 letter) and a few marks of general
# punctuation, cut from the two faces by fontTools' pyftsubset (Debian's fonttools) without
# hinting and the tables the renderer does not read (MATH, GSUB, FFTM). Outlines, metrics and
# kerning stay as they are.
find_program(RENDER_PYFTSUBSET pyftsubset)
if(NOT RENDER_PYFTSUBSET)
  message(FATAL_ERROR "pyftsubset not found: install Debian's fonttools (scripts/bootstrap).")
endif()
set(RENDER_FONT_GLYPHS "U+0020-007E,U+00A0-00FF,U+2013-2014,U+2018-201D,U+2022,U+2026,U+2190-2193,U+2605")
set(RENDER_FONT_SUBSETS)
foreach(face REGULAR BOLD)
  get_filename_component(name ${RENDER_FONT_${face}} NAME_WE)
  set(subset ${CMAKE_CURRENT_BINARY_DIR}/${name}-subset.ttf)
  add_custom_command(
    OUTPUT ${subset}
    COMMAND ${RENDER_PYFTSUBSET} ${RENDER_FONT_${face}} --unicodes=${RENDER_FONT_GLYPHS}
            --no-hinting --drop-tables+=MATH,GSUB,FFTM --output-file=${subset}
    DEPENDS ${RENDER_FONT_${face}} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Cutting the glyphs the game draws out of ${name}")
  set(RENDER_FONT_SUBSET_${face} ${subset})
endforeach()
set(RENDER_FONT_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/embedded_fonts.cpp)
squash_embed(OUTPUT ${RENDER_FONT_SOURCES} TABLE Render::EmbeddedFontFiles
             FILES ${RENDER_FONT_SUBSET_REGULAR} ${RENDER_FONT_SUBSET_BOLD} NAMES regular bold)
