# Every target this tree defines, one a line, in the build folder's targets.txt: the test
# of the architecture page (tests/docs) checks that the page names each. The layering
# probes and the include checks are left out: the page names them by their rule. The list
# is written once the root CMakeLists.txt has been read to its end, so a target defined
# after the line that includes this file is listed too.
function(tuergong_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    tuergong_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
function(tuergong_write_target_list)
  tuergong_targets_below(${CMAKE_SOURCE_DIR} all_targets)
  list(FILTER all_targets EXCLUDE REGEX "^layering_|_includes$")
  list(JOIN all_targets "\n" listing)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/targets.txt CONTENT "${listing}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tuergong_write_target_list)
