# The WebAssembly build: libraries built by tools/web-libs.sh from Debian's
# source packages (ZENTROVIK_WEB_LIBS: the zlib, libpng, SDL2, libogg and
# libvorbis folders), and the flags every object and the page's program are built with.
set(ZENTROVIK_WEB_LIBS "" CACHE STRING "zlib;libpng;SDL2;libogg;libvorbis folders made by tools/web-libs.sh")
list(LENGTH ZENTROVIK_WEB_LIBS web_lib_count)
if(NOT web_lib_count EQUAL 5)
  message(FATAL_ERROR "ZENTROVIK_WEB_LIBS must name the zlib, libpng, SDL2, libogg and libvorbis folders")
endif()
list(GET ZENTROVIK_WEB_LIBS 0 web_zlib)
list(GET ZENTROVIK_WEB_LIBS 1 web_png)
list(GET ZENTROVIK_WEB_LIBS 2 web_sdl)
list(GET ZENTROVIK_WEB_LIBS 3 web_ogg)
list(GET ZENTROVIK_WEB_LIBS 4 web_vorbis)

set(ZENTROVIK_WEB_PICTURES "" CACHE PATH
    "Folder of the pictures recompressed for the page (tools/web.sh); the list's own where empty")
set(ZENTROVIK_WEB_LATE_PICTURES "${PROJECT_SOURCE_DIR}/platform/web/late-pictures.list" CACHE FILEPATH
    "The pictures that come after the program, in the order they are sent; none where empty")
# Exceptions are JavaScript's, which let the loop's hand-over to the
# browser pass through C++ frames without running their clean-ups.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_library(zentrovik_web_libraries INTERFACE)
target_include_directories(zentrovik_web_libraries SYSTEM INTERFACE
  ${web_sdl}/include/SDL2 ${web_png}/include ${web_zlib}/include ${web_vorbis}/include
  ${web_ogg}/include)
target_link_libraries(zentrovik_web_libraries INTERFACE
  ${web_sdl}/lib/libSDL2.a ${web_png}/lib/libpng16.a ${web_zlib}/lib/libz.a
  ${web_vorbis}/lib/libvorbis.a ${web_ogg}/lib/libogg.a)

# The page's program (zentrovik.js and .wasm).
#  - Each phrase runs as a fiber (platform/web/Threads.cpp), which takes
#    Asyncify: only the functions a fiber can be suspended in are
#    rewritten for it, the rest of the game runs as it is (a sixth less
#    code). Asyncify finds those that reach the fibers' switch by direct
#    calls, or through the runtime's calls that may throw (invoke_*: the
#    phrase player's, down to the wait for a clip, and the scheduler); the
#    fibers' own entry, which calls its worker through a pointer, is
#    named. No other call through a pointer is made on a fiber's stack.
#  - No eval and no code made from strings, so the page's policy can
#    forbid them.
#  - The memory starts at what the game needs and may grow.
#  - The functions' names go to a map beside the program, not into it, for
#    tools/wasm-parts.py to tell what the program's bytes are.
function(zentrovik_web_executable target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE -sENVIRONMENT=web -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT
    "-sASYNCIFY_IMPORTS=@${CMAKE_CURRENT_BINARY_DIR}/web-asyncify-imports.json"
    "-sASYNCIFY_ADD=@${CMAKE_CURRENT_BINARY_DIR}/web-asyncify-add.json")
  target_link_options(${target} PRIVATE
    -sDYNAMIC_EXECUTION=0
    -sINITIAL_MEMORY=96MB
    -sALLOW_MEMORY_GROWTH=1
    -sMAXIMUM_MEMORY=512MB
    -sEXIT_RUNTIME=0
    -sEXPORTED_RUNTIME_METHODS=[]
    --emit-symbol-map
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_BINARY_DIR}/web-library-functions.json")
  # SDL's canvas code calls Browser from its inline JavaScript, and the
  # loop's step is called through dynCall from a microtask
  # (platform/web/Loop.cpp), where the linker cannot see them; named in a
  # file, as their '$' would not survive make and the shell. (SDL is built
  # without its Web Audio output, which called autoResumeAudioContext.)
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/web-library-functions.json" "[\"$Browser\", \"$dynCall\"]\n")
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/web-asyncify-imports.json" "[\"invoke_*\"]\n")
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/web-asyncify-add.json" "[\"*TaskEntry*\", \"dynCall_*\"]\n")
endfunction()

