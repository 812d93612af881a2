# Writes the song library's sources (LIEDER/quellen/*.txt) as one JSON object, name to
# text, for the page: it fills drive L:'s QUELLEN folder from it once the editor is in use,
# so that the page's start does not wait for them.
# cmake -DSOURCES=DIR -DOUT=FILE -P web_library_sources.cmake
cmake_minimum_required(VERSION 3.20)
file(GLOB names RELATIVE ${SOURCES} ${SOURCES}/*.txt)
list(SORT names)
set(body "")
set(comma "")
foreach(name ${names})
  file(READ ${SOURCES}/${name} text)
  # The text as a JSON string (the sources hold no other control characters).
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  # Appended as a string, never as a list: the texts hold semicolons.
  string(APPEND body "${comma}\"${name}\":\"${text}\"")
  set(comma ",\n")
endforeach()
file(WRITE ${OUT} "{\n${body}\n}\n")
