# SPDX-License-Identifier: GPL-3.0-or-later
# What Windows shows of a program (Explorer, the task bar, Properties → Details): the version
# resource from the project's version, the application icon and, for the viewer, the manifest.
# Included by CMakeLists.txt when building for Windows.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The icon, packed from the PNG files it is drawn in (again whenever one of them changes).
set(tovix_icon_pngs)
foreach(size 32 48 64 128 256)
  list(APPEND tovix_icon_pngs ${PROJECT_SOURCE_DIR}/src/app/icons/tovix-${size}.png)
endforeach()
set(TOVIX_ICON ${PROJECT_BINARY_DIR}/generated/tovix.ico)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/tools/icons/make_ico.py ${tovix_icon_pngs})
execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/icons/make_ico.py
                        ${TOVIX_ICON} ${tovix_icon_pngs}
                RESULT_VARIABLE tovix_icon_failed)
if(tovix_icon_failed)
  message(FATAL_ERROR "tools/icons/make_ico.py could not make ${TOVIX_ICON}")
endif()

# Where Windows wants four numbers: 1.03 is 1.3.0.0.
set(TOVIX_VERSION_NUMBERS)
foreach(part MAJOR MINOR PATCH TWEAK)
  math(EXPR number "0${PROJECT_VERSION_${part}}")
  list(APPEND TOVIX_VERSION_NUMBERS ${number})
endforeach()
list(JOIN TOVIX_VERSION_NUMBERS "," TOVIX_VERSION_COMMAS)
list(JOIN TOVIX_VERSION_NUMBERS "." TOVIX_VERSION_DOTS)

# Gives the program `target` its icon and version resource, with `description` (what the task
# manager names it); MANIFEST adds that application manifest.
function(tovix_windows_resources target description)
  cmake_parse_arguments(R "" "MANIFEST" "" ${ARGN})
  set(TOVIX_RC_DESCRIPTION "${description}")
  set(TOVIX_RC_NAME ${target})
  set(TOVIX_RC_MANIFEST "")
  set(depends ${TOVIX_ICON})
  if(R_MANIFEST)
    # 1 (CREATEPROCESS_MANIFEST_RESOURCE_ID) of type 24 (RT_MANIFEST): the program's manifest.
    set(TOVIX_RC_MANIFEST "1 24 \"${R_MANIFEST}\"")
    list(APPEND depends ${R_MANIFEST})
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/resources.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${depends}")
endfunction()
