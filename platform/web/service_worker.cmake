# Writes the page's service worker from its template: the files it caches and a version
# that changes whenever one of them does. Run as:
#   cmake -DDIR=page -DFILES="a;b" -DTEMPLATE=sw.js.in -P service_worker.cmake
set(hashes "")
set(quoted "\"./\"")
foreach(file ${FILES})
  file(SHA256 ${DIR}/${file} hash)
  string(APPEND hashes "${hash}")
  string(APPEND quoted ", \"${file}\"")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 VERSION)
set(FILES "${quoted}")
configure_file(${TEMPLATE} ${DIR}/sw.js @ONLY)
