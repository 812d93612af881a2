# Builds one layering probe. With REFUSAL set it must fail, and say REFUSAL (the header
# not found, or the include refused); without, it must build.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(REFUSAL STREQUAL "")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} should build:\n${out}${err}")
  endif()
  return()
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} built, but its build must refuse it: ${REFUSAL}")
endif()
string(FIND "${out}${err}" "${REFUSAL}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "${TARGET} failed for another reason than '${REFUSAL}':\n${out}${err}")
endif()
message(STATUS "${TARGET}: refused, as it must be: ${REFUSAL}")
