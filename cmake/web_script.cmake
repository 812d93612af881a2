# Copies one of the page's own scripts into the page's folder without what only its reader
# needs: comment lines (a line that holds nothing but a // comment), indentation and blank
# lines, which would be downloaded at every first visit. The scripts hold no multi-line
# string whose indentation counts (the CSS in template literals does not care).
# cmake -DIN=web/page.js -DOUT=site/page.js -P web_script.cmake
cmake_minimum_required(VERSION 3.20)
file(READ ${IN} text)
string(REGEX REPLACE "\n[ \t]*//[^\n]*" "\n" text "\n${text}")
string(REGEX REPLACE "\n[ \t]+" "\n" text "${text}")
string(REGEX REPLACE "\n\n+" "\n" text "${text}")
string(SUBSTRING "${text}" 1 -1 text)
file(WRITE ${OUT} "${text}")
