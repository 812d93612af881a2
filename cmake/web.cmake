# The web build (emcmake with the `web` preset): the same layers as in a terminal, with
# the browser's backends (src/platform/*/web_*.cpp) in place of the terminal, the sound
# devices and the host's waits; cmake/web_page.cmake links the page.
set(TUERGONG_TESTS OFF)
set(TUERGONG_BENCH OFF)
# The program throws where a screen cannot go on (the MIDI reader, the keyboard gone).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
