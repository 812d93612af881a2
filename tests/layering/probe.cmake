# Builds one layering probe. With HEADER set it must fail because that header is not
# visible; without, it must build.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(HEADER STREQUAL "")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} should build:\n${out}${err}")
  endif()
  return()
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} built, but its layer must not see ${HEADER}")
endif()
string(FIND "${out}${err}" "${HEADER}: No such file or directory" found)
if(found EQUAL -1)
  message(FATAL_ERROR "${TARGET} failed for another reason than ${HEADER} being invisible:\n${out}${err}")
endif()
message(STATUS "${TARGET}: ${HEADER} is not visible, as it must be")
