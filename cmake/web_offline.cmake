# Writes the page's service worker into the page's folder: web/sw.js with every file of the
# folder (but the worker) and its SHA-256 filled in, and the build's version, a digest over
# them all, so that every new build is a new worker (the browser installs it at the next
# visit and it replaces the old cache).
# cmake -DSITE=DIR -DTEMPLATE=web/sw.js -P web_offline.cmake
cmake_minimum_required(VERSION 3.20)
file(GLOB_RECURSE FILES RELATIVE ${SITE} LIST_DIRECTORIES false ${SITE}/*)
list(REMOVE_ITEM FILES sw.js sw.js.new)
list(SORT FILES)
set(entries)
set(digests)
foreach(name ${FILES})
  file(SHA256 ${SITE}/${name} sha)
  list(APPEND entries "{\"path\":\"${name}\",\"sha256\":\"${sha}\"}")
  string(APPEND digests "${name} ${sha}\n")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 12 version)
list(JOIN entries "," files_json)
file(READ ${TEMPLATE} worker)
string(REPLACE "'%BUILD%'" "'${version}'" worker "${worker}")
string(REPLACE "[/* %FILES% */]" "[${files_json}]" worker "${worker}")
file(WRITE ${SITE}/sw.js.new "${worker}")
file(RENAME ${SITE}/sw.js.new ${SITE}/sw.js)
