# The web build's two programs, linked from the same objects (included by app/CMakeLists.txt
# under emcmake):
#   squashdash.js      the node build of the headless game: the same flags and summary as
#                      the native binary, its store a file of the data dir
#   squashdash-web.js  the page's module (with squashdash-web.wasm), started by web/index.html
set(WEB_DIR ${SQUASH_ROOT}/platform/web)
# One fixed heap, no growth: a phone sees the whole cost at start, and a leak shows as an
# error instead of a slow climb.
set(WEB_MEMORY -sINITIAL_MEMORY=${SQUASH_WEB_MEMORY} -sALLOW_MEMORY_GROWTH=0 -sTOTAL_STACK=1MB)

set_target_properties(squashdash PROPERTIES SUFFIX ".js")
target_link_options(squashdash PRIVATE ${WEB_MEMORY} -sENVIRONMENT=node -sNODERAWFS=1
                    -sEXIT_RUNTIME=1 -sSINGLE_FILE=1 --pre-js ${WEB_DIR}/node_pre.js)
set_property(TARGET squashdash APPEND PROPERTY LINK_DEPENDS ${WEB_DIR}/node_pre.js)
