# The web build's two programs, linked from the same objects (included by app/CMakeLists.txt
# under emcmake):
#   squashdash.js      the node build of the headless game: the same flags and summary as
#                      the native binary, its store a file of the data dir
#   squashdash-web.js  the page's module (with squashdash-web.wasm), started by web/index.html
set(WEB_DIR ${SQUASH_ROOT}/platform/web)
# Fixed heaps, no growth: a phone sees the whole cost at start, and a leak shows as an
# error instead of a slow climb.
set(WEB_MEMORY -sINITIAL_MEMORY=${SQUASH_WEB_MEMORY} -sALLOW_MEMORY_GROWTH=0 -sTOTAL_STACK=1MB)
set(NODE_MEMORY -sINITIAL_MEMORY=${SQUASH_NODE_MEMORY} -sALLOW_MEMORY_GROWTH=0 -sTOTAL_STACK=1MB)

set_target_properties(squashdash PROPERTIES SUFFIX ".js")
target_link_options(squashdash PRIVATE ${NODE_MEMORY} -sENVIRONMENT=node -sNODERAWFS=1
                    -sEXIT_RUNTIME=1 -sSINGLE_FILE=1 --pre-js ${WEB_DIR}/node_pre.js)
set_property(TARGET squashdash APPEND PROPERTY LINK_DEPENDS ${WEB_DIR}/node_pre.js)

# The page: the module, the page of our own around it, the manifest, the icons and the
# service worker, all in SQUASH_PAGE_DIR (`make web` builds build/web/ and serves it).
set(SQUASH_PAGE_DIR ${CMAKE_BINARY_DIR}/page CACHE PATH "Where the web page's files are built")
set(PAGE_SOURCE ${WEB_DIR}/page)
set(PAGE_EXPORTS _main _malloc _free _squash_pointer _squash_back_key _squash_audio_mix
    _squash_renderers_made _squash_summary _squash_page_hidden _squash_page_shown
    _squash_back_button _squash_flush_recording _squash_where _squash_heap_in_use
    _squash_heap_taken _squash_run_state _squash_share_link _squash_race_card _squash_challenge
    _squash_result_card _squash_tap)
string(JOIN "," PAGE_EXPORTS_LIST ${PAGE_EXPORTS})
add_executable(squashdash_page ${SQUASH_ROOT}/app/web_main.cpp)
target_link_libraries(squashdash_page PRIVATE app platform_web)
set_target_properties(squashdash_page PROPERTIES OUTPUT_NAME squashdash SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${SQUASH_PAGE_DIR})
# -Oz: the optimiser of the linked module works for size (the download).
target_link_options(squashdash_page PRIVATE ${WEB_MEMORY} -Oz -sENVIRONMENT=web
                    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
                    -sEXPORTED_FUNCTIONS=${PAGE_EXPORTS_LIST}
                    -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,FS)

set(PAGE_STATIC index.html page.js manifest.webmanifest)
set(PAGE_FILES)
foreach(file ${PAGE_STATIC})
  add_custom_command(OUTPUT ${SQUASH_PAGE_DIR}/${file}
                     COMMAND ${CMAKE_COMMAND} -E copy ${PAGE_SOURCE}/${file} ${SQUASH_PAGE_DIR}/${file}
                     DEPENDS ${PAGE_SOURCE}/${file})
  list(APPEND PAGE_FILES ${SQUASH_PAGE_DIR}/${file})
endforeach()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${SQUASH_PAGE_DIR}/icon-192.png ${SQUASH_PAGE_DIR}/icon-512.png
                   COMMAND ${Python3_EXECUTABLE} ${PAGE_SOURCE}/draw_icons.py ${SQUASH_PAGE_DIR}
                   DEPENDS ${PAGE_SOURCE}/draw_icons.py
                   COMMENT "Drawing the home-screen icons")
list(APPEND PAGE_FILES ${SQUASH_PAGE_DIR}/icon-192.png ${SQUASH_PAGE_DIR}/icon-512.png)
# The service worker comes last: its version is a hash of every other file.
set(PAGE_CACHED index.html page.js manifest.webmanifest icon-192.png icon-512.png
    squashdash.js squashdash.wasm)
add_custom_command(OUTPUT ${SQUASH_PAGE_DIR}/sw.js
                   COMMAND ${CMAKE_COMMAND} -DDIR=${SQUASH_PAGE_DIR} "-DFILES=${PAGE_CACHED}"
                           -DTEMPLATE=${PAGE_SOURCE}/sw.js.in -P ${WEB_DIR}/service_worker.cmake
                   DEPENDS ${PAGE_FILES} squashdash_page ${PAGE_SOURCE}/sw.js.in
                           ${WEB_DIR}/service_worker.cmake
                   COMMENT "Writing the service worker"
                   VERBATIM)
add_custom_target(page ALL DEPENDS ${PAGE_FILES} ${SQUASH_PAGE_DIR}/sw.js)
