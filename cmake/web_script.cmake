# Copies one of the page's own scripts into the page's folder without its comment lines
# (a line that holds nothing but a // comment): they are for the reader of the source, and
# would be downloaded at every first visit. The code and its line structure stay as written.
# cmake -DIN=web/page.js -DOUT=site/page.js -P web_script.cmake
cmake_minimum_required(VERSION 3.20)
file(READ ${IN} text)
string(REGEX REPLACE "\n[ \t]*//[^\n]*" "\n" text "\n${text}")
string(SUBSTRING "${text}" 1 -1 text)
file(WRITE ${OUT} "${text}")
