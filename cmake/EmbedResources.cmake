# Embeds the files of a resource list into a static library.
#
# A resource list has one resource per line: NAME TYPE FILE [HOTX HOTY],
# FILE relative to the list; blank lines and lines starting with # are
# skipped. The bytes go in through the assembler's .incbin, so the build
# does not pass megabytes of sound through the C++ compiler.
#
# In the browser the clips (type WAVE) arrive after the program: the
# program keeps zeroed room for them, and the page hands each over as it
# comes, from a file made by tools/web-voice.py (see
# platform/web/LateResources.cpp). The menu then does not wait for the
# speech. So do the pictures the menu does not show (see
# platform/web/late-pictures.list and LatePictures.cpp).
function(zentrovik_embed_resources target list_file)
  get_filename_component(list_dir "${list_file}" DIRECTORY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
  file(STRINGS "${list_file}" lines)
  # Read-only data, in the section the object format keeps it in
  # (WebAssembly keeps each resource in a section of its own, below).
  set(asm "")
  if(WIN32)
    set(asm "\t.section .rdata,\"dr\"\n")
  elseif(NOT EMSCRIPTEN)
    set(asm "\t.section .rodata\n")
  endif()
  set(table "")
  set(decls "")
  set(depends "")
  set(late_indices "")
  set(late_count 0)
  # Pictures the page's program leaves out (ZENTROVIK_WEB_LATE_PICTURES
  # names a file of their names, one a line): zeroed room like a clip's,
  # and their sizes, for a transparent picture to stand in until they come.
  set(late_pictures "")
  set(late_picture_rows "")
  set(late_picture_count 0)
  if(EMSCRIPTEN AND ZENTROVIK_WEB_LATE_PICTURES)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ZENTROVIK_WEB_LATE_PICTURES}")
    file(STRINGS "${ZENTROVIK_WEB_LATE_PICTURES}" late_lines REGEX "^[^#]")
    foreach(late_line IN LISTS late_lines)
      string(STRIP "${late_line}" late_line)
      string(REGEX REPLACE "[ \t].*$" "" late_line "${late_line}")  # the name, without a file
      string(TOUPPER "${late_line}" late_line)
      list(APPEND late_pictures "${late_line}")
    endforeach()
  endif()
  set(index 0)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(LENGTH fields count)
    if(count LESS 3)
      message(FATAL_ERROR "${list_file}: expected NAME TYPE FILE in '${line}'")
    endif()
    list(GET fields 0 name)
    list(GET fields 1 type)
    list(GET fields 2 file)
    set(hot_x 0)
    set(hot_y 0)
    if(count GREATER_EQUAL 5)
      list(GET fields 3 hot_x)
      list(GET fields 4 hot_y)
    endif()
    get_filename_component(path "${file}" ABSOLUTE BASE_DIR "${list_dir}")
    # The page's program takes the pictures recompressed for it, where
    # there are (tools/web.sh): the same pixels in fewer bytes.
    get_filename_component(base_name "${file}" NAME)
    if(EMSCRIPTEN AND NOT type STREQUAL "WAVE" AND ZENTROVIK_WEB_PICTURES
       AND EXISTS "${ZENTROVIK_WEB_PICTURES}/${base_name}")
      set(path "${ZENTROVIK_WEB_PICTURES}/${base_name}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    endif()
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "${list_file}: ${name} names a missing file ${file}")
    endif()
    list(APPEND depends "${path}")
    set(sym "zentrovik_resource_${index}")
    string(TOUPPER "${name}" upper_name)
    if(EMSCRIPTEN AND type STREQUAL "RCDATA" AND upper_name IN_LIST late_pictures)
      # A PNG's width and height are the 32-bit numbers at bytes 16 and 20.
      file(SIZE "${path}" bytes)
      file(READ "${path}" png_head LIMIT 24 HEX)
      if(NOT png_head MATCHES "^89504e470d0a1a0a........49484452(........)(........)$")
        message(FATAL_ERROR "${list_file}: ${name} is to come late, but ${file} is not a PNG")
      endif()
      math(EXPR png_width "0x${CMAKE_MATCH_1}")
      math(EXPR png_height "0x${CMAKE_MATCH_2}")
      string(APPEND asm "\t.section .bss.${sym},\"\",@\n\t.p2align 4\n"
                        "\t.globl ${sym}_begin\n${sym}_begin:\n\t.skip ${bytes}\n"
                        "\t.size ${sym}_begin, ${bytes}\n\t.globl ${sym}_end\n${sym}_end:\n"
                        "\t.size ${sym}_end, 0\n")
      string(APPEND late_picture_rows "    {${index}, ${png_width}, ${png_height}},\n")
      math(EXPR late_picture_count "${late_picture_count} + 1")
    elseif(EMSCRIPTEN AND type STREQUAL "WAVE")
      # Room the page fills in later; zeroed memory is not part of the program's file.
      # Its size is taken here, so a changed clip must configure the build anew.
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
      file(SIZE "${path}" bytes)
      string(APPEND asm "\t.section .bss.${sym},\"\",@\n\t.p2align 4\n"
                        "\t.globl ${sym}_begin\n${sym}_begin:\n\t.skip ${bytes}\n"
                        "\t.size ${sym}_begin, ${bytes}\n\t.globl ${sym}_end\n${sym}_end:\n"
                        "\t.size ${sym}_end, 0\n")
      string(APPEND late_indices "${index}, ")
      math(EXPR late_count "${late_count} + 1")
    elseif(EMSCRIPTEN)
      # WebAssembly objects keep each datum in a section of its own, with a size.
      file(SIZE "${path}" bytes)
      string(APPEND asm "\t.section .rodata.${sym},\"\",@\n\t.p2align 4\n"
                        "\t.globl ${sym}_begin\n${sym}_begin:\n\t.incbin \"${path}\"\n"
                        "\t.size ${sym}_begin, ${bytes}\n\t.globl ${sym}_end\n${sym}_end:\n"
                        "\t.size ${sym}_end, 0\n")
    else()
      string(APPEND asm "\t.balign 16\n\t.globl ${sym}_begin\n${sym}_begin:\n"
                        "\t.incbin \"${path}\"\n\t.globl ${sym}_end\n${sym}_end:\n")
    endif()
    string(APPEND decls "extern \"C\" const std::uint8_t ${sym}_begin[];\n"
                        "extern \"C\" const std::uint8_t ${sym}_end[];\n")
    string(APPEND table "    {\"${name}\", \"${type}\", ${sym}_begin, ${sym}_end, ${hot_x}, ${hot_y}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  list(LENGTH late_pictures late_named)
  if(NOT late_named EQUAL late_picture_count)
    message(FATAL_ERROR "${ZENTROVIK_WEB_LATE_PICTURES} names pictures that ${list_file} has not: ${late_pictures}")
  endif()
  if(NOT WIN32 AND NOT EMSCRIPTEN)
    string(APPEND asm "\t.section .note.GNU-stack,\"\",@progbits\n")
  endif()

  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(late_table "")
  if(EMSCRIPTEN)
    set(late_table "
// Rows whose bytes come later.
extern const int kLateResourceRows[] = {${late_indices}-1};
extern const int kLateResourceCount = ${late_count};
// Pictures whose bytes come later: their rows and sizes.
extern const platform::TLatePicture kLatePictures[] = {
${late_picture_rows}    {-1, 0, 0},
};
extern const int kLatePictureCount = ${late_picture_count};
")
  endif()
  file(CONFIGURE OUTPUT "${out_dir}/resources.S" CONTENT "${asm}" @ONLY)
  file(CONFIGURE OUTPUT "${out_dir}/resources.cpp" CONTENT
"// Generated from ${list_file}; do not edit.
#include <cstdint>
#include \"platform/Resources.h\"

${decls}
const platform::TResourceEntry kResourceEntries[] = {
${table}    {nullptr, nullptr, nullptr, nullptr, 0, 0},
};
const int kResourceEntryCount = ${index};
${late_table}" @ONLY)
  set_source_files_properties("${out_dir}/resources.S" PROPERTIES OBJECT_DEPENDS "${depends}")
  # An object library: its table is linked whole, whatever the link order.
  add_library(${target} OBJECT "${out_dir}/resources.S" "${out_dir}/resources.cpp")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()
