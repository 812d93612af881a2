# The page, in a folder of its own (site/, what a web host gets): tuergong.html (from
# web/tuergong.html), tuergong.js, tuergong.wasm and tuergong.data (the song library as
# drive L:, its sources in quellen.json), beside the page's scripts and the terminal (xterm.js and its CSS, vendored
# from web/node_modules, which `npm ci` fills from web/package-lock.json), the app's
# manifest and icons, the help's pictures, and the service worker that keeps them all for
# use without a network. Nothing else goes there: the rest of the build tree stays
# unpublished.
set(WEB_DIR ${CMAKE_SOURCE_DIR}/web)
set(XTERM_DIR ${WEB_DIR}/node_modules/@xterm/xterm)
set(SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(ABCJS_DIR ${WEB_DIR}/node_modules/abcjs)
if(NOT EXISTS ${XTERM_DIR}/lib/xterm.js OR NOT EXISTS ${ABCJS_DIR}/dist/abcjs-basic-min.js)
  message(FATAL_ERROR "xterm.js or abcjs is missing: run `npm ci` in web/ (./setup.sh --web does)")
endif()

# The melody converter's readers, for uploads in the text form, RTTTL and MIDI (playing
# and sheet music need what a page does not have).
file(GLOB LID_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/lid/*.cpp)
list(FILTER LID_SOURCES EXCLUDE REGEX "/(main|play)\\.cpp$")
add_library(lid_formats STATIC ${LID_SOURCES})
tuergong_layer(lid_formats ${CMAKE_SOURCE_DIR}/lid)
target_link_libraries(lid_formats PUBLIC tuergong_files tuergong_model tuergong_platform)

# The program is linked twice. Asyncify gives a function the code to suspend and resume
# itself only where it can be on the stack while the program waits for the browser (the
# wait path): about one function in seven, and the program is an eighth smaller than with
# every function that makes a call through a pointer instrumented (emcc's own choice). A
# first link, with every function instrumented, gives the names of the functions on the
# wait path (tools/web_wait_path.py follows every call, through pointers by their
# signature); the page's program is linked with only those instrumented, and refused when
# a function on its own wait path is not.
set(WEB_APP_SOURCES src/app/web_main.cpp src/app/web_upload.cpp src/app/web_staff.cpp)
set(WEB_LINK_OPTIONS
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web
  -sEXIT_RUNTIME=1 -sMINIFY_HTML=0 -sEXPORTED_RUNTIME_METHODS=FS --emit-symbol-map
  # The page hands the program only these; the loader looks for no other.
  "-sINCOMING_MODULE_JS_API=['preRun','print','printErr']"
  # The small allocator: the editor allocates little, and 3 KB less to load.
  -sMALLOC=emmalloc
  --shell-file ${WEB_DIR}/tuergong.html
  --preload-file ${CMAKE_SOURCE_DIR}/LIEDER@/lieder
  --exclude-file ${CMAKE_SOURCE_DIR}/LIEDER/quellen)
set(WAIT_PATH_DIR ${CMAKE_BINARY_DIR}/wait_path)
set(WAIT_PATH_TOOL ${CMAKE_SOURCE_DIR}/tools/web_wait_path.py)
foreach(target tuergong_all_waits tuergong)
  add_executable(${target} ${WEB_APP_SOURCES})
  tuergong_layer(${target} ${CMAKE_SOURCE_DIR}/src/app)
  target_link_libraries(${target} PRIVATE tuergong_logic tuergong_sim lid_formats tuergong_version)
  target_link_options(${target} PRIVATE ${WEB_LINK_OPTIONS})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${WEB_DIR}/tuergong.html)
endforeach()
set_target_properties(tuergong_all_waits PROPERTIES OUTPUT_NAME tuergong SUFFIX ".html"
                                                    RUNTIME_OUTPUT_DIRECTORY ${WAIT_PATH_DIR})
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The list goes to the optimizer as a file named relative to the build folder: emcc reads
# a dot in a list's entry as a blank.
add_custom_command(OUTPUT ${WAIT_PATH_DIR}/functions
                   COMMAND ${Python3_EXECUTABLE} ${WAIT_PATH_TOOL} list ${WAIT_PATH_DIR}/tuergong.js
                           ${WAIT_PATH_DIR}/tuergong.wasm ${WAIT_PATH_DIR}/tuergong.html.symbols
                           > ${WAIT_PATH_DIR}/functions
                   DEPENDS tuergong_all_waits ${WAIT_PATH_TOOL}
                   VERBATIM)
add_custom_target(web_wait_path DEPENDS ${WAIT_PATH_DIR}/functions)
add_dependencies(tuergong web_wait_path)
set_target_properties(tuergong PROPERTIES SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR})
target_link_options(tuergong PRIVATE "-sASYNCIFY_ONLY=['@wait_path/functions']")
set_property(TARGET tuergong APPEND PROPERTY LINK_DEPENDS ${WAIT_PATH_DIR}/functions)
# The symbol map leaves the page's folder; the check reads it. Then the optimizer goes over
# the instrumented program once more, for size (2 % less): emcc optimizes before Asyncify
# adds its code, and the check needs the functions as the map numbers them.
find_program(WASM_OPT wasm-opt REQUIRED)
add_custom_command(TARGET tuergong POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E rename ${SITE_DIR}/tuergong.html.symbols
                           ${WAIT_PATH_DIR}/page.symbols
                   COMMAND ${Python3_EXECUTABLE} ${WAIT_PATH_TOOL} check ${SITE_DIR}/tuergong.js
                           ${SITE_DIR}/tuergong.wasm ${WAIT_PATH_DIR}/page.symbols
                   COMMAND ${WASM_OPT} --mvp-features -Oz ${SITE_DIR}/tuergong.wasm
                           -o ${SITE_DIR}/tuergong.wasm
                   VERBATIM)

# The terminal, the notation library that the staff loads when it is first shown, the
# app's manifest and the help's pictures go beside the page as they are; the page's own
# scripts without their comment lines (cmake/web_script.cmake).
set(WEB_ASSETS ${XTERM_DIR}/lib/xterm.js ${XTERM_DIR}/css/xterm.css
               ${ABCJS_DIR}/dist/abcjs-basic-min.js ${WEB_DIR}/manifest.webmanifest
               ${CMAKE_SOURCE_DIR}/Notenschule.jpg ${CMAKE_SOURCE_DIR}/Noten-Beispiel.jpg)
set(WEB_SCRIPTS page.js storage.js unsaved.js serial_guard.js staff.js ports.js drop.js
                in_use.js help.js touch_keys.js)
set(copied)
foreach(asset ${WEB_ASSETS})
  get_filename_component(name ${asset} NAME)
  add_custom_command(OUTPUT ${SITE_DIR}/${name}
                     COMMAND ${CMAKE_COMMAND} -E copy ${asset} ${SITE_DIR}/${name}
                     DEPENDS ${asset})
  list(APPEND copied ${SITE_DIR}/${name})
endforeach()
foreach(name ${WEB_SCRIPTS})
  add_custom_command(OUTPUT ${SITE_DIR}/${name}
                     COMMAND ${CMAKE_COMMAND} -DIN=${WEB_DIR}/${name} -DOUT=${SITE_DIR}/${name}
                             -P ${CMAKE_SOURCE_DIR}/cmake/web_script.cmake
                     DEPENDS ${WEB_DIR}/${name} ${CMAKE_SOURCE_DIR}/cmake/web_script.cmake)
  list(APPEND copied ${SITE_DIR}/${name})
endforeach()
# The app's icons: the menu icon, and drawn from it the sizes an installed app needs.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(ICON_SVG ${CMAKE_SOURCE_DIR}/packaging/tuergong.svg)
add_custom_command(OUTPUT ${SITE_DIR}/icon.svg
                   COMMAND ${CMAKE_COMMAND} -E copy ${ICON_SVG} ${SITE_DIR}/icon.svg
                   DEPENDS ${ICON_SVG})
list(APPEND copied ${SITE_DIR}/icon.svg)
foreach(size 192 512)
  add_custom_command(OUTPUT ${SITE_DIR}/icon-${size}.png
                     COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${SITE_DIR}/icon-${size}.png
                             ${ICON_SVG}
                     DEPENDS ${ICON_SVG})
  list(APPEND copied ${SITE_DIR}/icon-${size}.png)
endforeach()
# The library's sources, which the page puts into L:'s QUELLEN once the editor is in use.
file(GLOB LIBRARY_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LIEDER/quellen/*.txt)
add_custom_command(OUTPUT ${SITE_DIR}/quellen.json
                   COMMAND ${CMAKE_COMMAND} -DSOURCES=${CMAKE_SOURCE_DIR}/LIEDER/quellen
                           -DOUT=${SITE_DIR}/quellen.json
                           -P ${CMAKE_SOURCE_DIR}/cmake/web_library_sources.cmake
                   DEPENDS ${LIBRARY_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/web_library_sources.cmake
                   VERBATIM)
list(APPEND copied ${SITE_DIR}/quellen.json)
add_custom_target(web_assets ALL DEPENDS ${copied})
add_dependencies(tuergong web_assets)

# The service worker, made last: it lists every file of the page's folder with its digest.
add_custom_command(OUTPUT ${SITE_DIR}/sw.js
                   COMMAND ${CMAKE_COMMAND} -DSITE=${SITE_DIR} -DTEMPLATE=${WEB_DIR}/sw.js
                           -P ${CMAKE_SOURCE_DIR}/cmake/web_offline.cmake
                   DEPENDS tuergong ${copied} ${WEB_DIR}/sw.js
                           ${CMAKE_SOURCE_DIR}/cmake/web_offline.cmake
                   VERBATIM)
add_custom_target(web_offline ALL DEPENDS ${SITE_DIR}/sw.js)

# The browser journey's serial adapter double answers with the emulator's gong engine,
# compiled to one self-contained script in build-web/test/, outside the page's folder (the
# journey hands it to the double; the page never loads it).
add_executable(gong_double tests/web/gong_double.cpp)
target_link_libraries(gong_double PRIVATE gong_emu)
set_target_properties(gong_double PROPERTIES SUFFIX ".mjs" RUNTIME_OUTPUT_DIRECTORY
                                              ${CMAKE_BINARY_DIR}/test)
target_link_options(gong_double PRIVATE -sMODULARIZE -sEXPORT_ES6 -sSINGLE_FILE
                    -sENVIRONMENT=web)
