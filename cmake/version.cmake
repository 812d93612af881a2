# The project's version as a header for the programs' --version ("app/version.h").
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/app/version.h
               @ONLY)
add_library(tuergong_version INTERFACE)
target_include_directories(tuergong_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
