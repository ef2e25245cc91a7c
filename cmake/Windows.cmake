# The Windows executable's own resources (icon, manifest, version record)
# and its installer, made with NSIS:
#   cmake --build build-win --target installer

enable_language(RC)

set(ZENTROVIK_PUBLISHER "Zentrovik" CACHE STRING "Publisher named in the version record and installer")
string(REPLACE "." "," ZENTROVIK_VERSION_COMMAS "${PROJECT_VERSION}.0")
set(ZENTROVIK_FILE_VERSION "${PROJECT_VERSION}.0")
set(ZENTROVIK_FILE_NAME "zentrovik.exe")
set(ZENTROVIK_ICON "${PROJECT_BINARY_DIR}/windows/zentrovik.ico")
set(ZENTROVIK_MANIFEST "${PROJECT_BINARY_DIR}/windows/zentrovik.manifest")
foreach(text IN ITEMS ZENTROVIK_PUBLISHER)
  if(${text} MATCHES "[\"\\\\\n\r$]")
    message(FATAL_ERROR "${text} may not contain quotes, backslashes, dollar signs or line breaks")
  endif()
endforeach()

# The icon, in the sizes Windows picks from (title bar, taskbar, Start menu,
# Explorer's views), packed from the rendered art; 256 stays PNG-compressed.
set(ZENTROVIK_WINDOWS_ICON_SIZES 16 24 32 48 64 128)
set(icon_inputs "")
foreach(size IN LISTS ZENTROVIK_WINDOWS_ICON_SIZES)
  list(APPEND icon_inputs ${PROJECT_SOURCE_DIR}/assets/icons/hicolor/${size}x${size}/apps/zentrovik.png)
endforeach()
set(icon_large ${PROJECT_SOURCE_DIR}/assets/icons/hicolor/256x256/apps/zentrovik.png)
find_program(ICOTOOL icotool REQUIRED)
add_custom_command(OUTPUT ${ZENTROVIK_ICON}
  COMMAND ${ICOTOOL} -c -o ${ZENTROVIK_ICON} ${icon_inputs} -r ${icon_large}
  DEPENDS ${icon_inputs} ${icon_large}
  COMMENT "Packing the Windows icon")

configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/zentrovik.manifest ${ZENTROVIK_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/zentrovik.rc.in
               ${PROJECT_BINARY_DIR}/windows/zentrovik.rc @ONLY)
set_source_files_properties(${PROJECT_BINARY_DIR}/windows/zentrovik.rc PROPERTIES
  OBJECT_DEPENDS "${ZENTROVIK_ICON};${ZENTROVIK_MANIFEST}")
add_custom_target(zentrovik_icon DEPENDS ${ZENTROVIK_ICON})

# A GUI program (no console window) carrying the resources above.
function(zentrovik_windows_executable target)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/windows/zentrovik.rc)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE TRUE)
  add_dependencies(${target} zentrovik_icon)
endfunction()

find_program(MAKENSIS makensis REQUIRED)
set(ZENTROVIK_SETUP "${PROJECT_BINARY_DIR}/zentrovik-${PROJECT_VERSION}-setup.exe")
add_custom_target(installer
  COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8
          "-DVERSION=${PROJECT_VERSION}" "-DFILE_VERSION=${ZENTROVIK_FILE_VERSION}"
          "-DPUBLISHER=${ZENTROVIK_PUBLISHER}" "-DPUBLISHER_URL=${ZENTROVIK_PUBLISHER_URL}"
          "-DPROGRAM=$<TARGET_FILE:zentrovik>" "-DICON=${ZENTROVIK_ICON}"
          "-DWIZARD=${PROJECT_SOURCE_DIR}/packaging/windows/wizard.bmp"
          "-DOUTFILE=${ZENTROVIK_SETUP}"
          ${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsi
  DEPENDS zentrovik ${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsi
          ${PROJECT_SOURCE_DIR}/packaging/windows/wizard.bmp
  BYPRODUCTS ${ZENTROVIK_SETUP}
  COMMENT "Making the installer ${ZENTROVIK_SETUP}"
  VERBATIM)
