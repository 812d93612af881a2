# Refuses includes that leave their folder: FILES names one file a line; each #include
# whose path has a ".." part or starts at the root is reported with its file, and the
# check fails. Without a finding it touches STAMP. Paths and lines are read as UTF-8 (by
# default file(STRINGS) ends a string at any byte beyond ASCII) and quoted (blanks).
file(STRINGS "${FILES}" files ENCODING UTF-8)
set(findings "")
foreach(f ${files})
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include" ENCODING UTF-8)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">]")
      set(path ${CMAKE_MATCH_1})
      if(path MATCHES "(^|[/\\\\])\\.\\.([/\\\\]|$)" OR path MATCHES "^[/\\\\]")
        string(APPEND findings "${f}: include leaves its folder: ${path}\n")
      endif()
    endif()
  endforeach()
endforeach()
if(NOT findings STREQUAL "")
  file(REMOVE "${STAMP}")
  message(NOTICE "${findings}")
  message(FATAL_ERROR "Every include names its folder from an include root; the ones above "
                      "climb out of theirs instead.")
endif()
file(TOUCH "${STAMP}")
