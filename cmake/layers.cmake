# Include roots per layer. Each layer's headers are reachable only through an include
# root of its own that holds just that layer's folders (as links into the source tree);
# a target sees the roots of the layers it links. So an include of a layer that a target
# does not depend on fails to compile, and the dependencies declared below are the only
# ones the code can have.
function(tuergong_layer target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(folder ${ARGN})
    get_filename_component(name ${folder} NAME)
    if(NOT IS_SYMLINK ${root}/${name})
      file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# The sources of a layer: every .cpp below its folders.
function(tuergong_sources out)
  set(all)
  foreach(folder ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.cpp)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# The platform's backends for the build at hand: in a browser (Emscripten) the web_*
# sources in place of curses, the sound devices and the host's waits; elsewhere all but
# the web_* sources.
function(tuergong_platform_sources var)
  set(sources ${${var}})
  if(EMSCRIPTEN)
    foreach(native "/console/terminal_display\\.cpp$" "/console/terminfo\\.cpp$"
                   "/sound/audio_output_[a-z]+\\.cpp$" "/sound/pc_speaker\\.cpp$"
                   "/sound/select\\.cpp$" "/clock/real_clock\\.cpp$")
      list(FILTER sources EXCLUDE REGEX "${native}")
    endforeach()
  else()
    list(FILTER sources EXCLUDE REGEX "/web_[^/]*\\.cpp$")
  endif()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()
