# Include roots per layer. Each layer's headers are reachable only through an include
# root of its own that holds just that layer's folders (as links into the source tree);
# a target sees the roots of the layers it links. So an include of a layer that a target
# does not depend on fails to compile, and the dependencies declared below are the only
# ones the code can have. An include that climbs out of its folder ("../x/y.h") would
# reach any file of the tree past the roots: the build refuses it in every file of the
# layer's folders (tuergong_refuse_relative_includes).
function(tuergong_layer target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  set(files)
  foreach(folder ${ARGN})
    get_filename_component(name ${folder} NAME)
    if(NOT IS_SYMLINK ${root}/${name})
      file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
    endif()
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
  tuergong_refuse_relative_includes(${target} ${files})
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

# One folder of the program's logic (src/FOLDER) as a layer that links the model, the
# platform and the logic layers below it that it names.
function(tuergong_logic_layer target folder)
  tuergong_sources(sources ${CMAKE_SOURCE_DIR}/src/${folder})
  add_library(${target} STATIC ${sources})
  tuergong_layer(${target} ${CMAKE_SOURCE_DIR}/src/${folder})
  target_link_libraries(${target} PUBLIC tuergong_model tuergong_platform ${ARGN})
endfunction()

# Before target builds, every include in the given files is checked: one whose path has a
# ".." part, or is absolute, fails the build with the file and line.
set(TUERGONG_INCLUDE_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)
function(tuergong_refuse_relative_includes target)
  set(dir ${CMAKE_BINARY_DIR}/include-check)
  list(JOIN ARGN "\n" listing)
  file(GENERATE OUTPUT ${dir}/${target}.files CONTENT "${listing}\n")
  add_custom_command(OUTPUT ${dir}/${target}.checked
    COMMAND ${CMAKE_COMMAND} -DFILES=${dir}/${target}.files -DSTAMP=${dir}/${target}.checked
            -P ${TUERGONG_INCLUDE_CHECK}
    DEPENDS ${ARGN} ${dir}/${target}.files ${TUERGONG_INCLUDE_CHECK}
    COMMENT "Checking the includes of ${target}" VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${dir}/${target}.checked)
  add_dependencies(${target} ${target}_includes)
endfunction()
