# One shared library per folder of app/ (parlavox_<area>), naming the areas it may use.
#
#   parlavox_add_area(<area> [DEPENDS <area>...] [PRIVATE <library>...])
#
# Sources are every .cpp and .h under app/<area>/, globbed, so a new file needs no CMake
# edit. DEPENDS lists the areas (or "engine") the folder's code may include; the same list is
# the layer table that the "layers" test checks every #include against. An area may add its
# own build steps (resources, QML modules) in app/<area>/area.cmake, included after the
# library is made. An area declared before its folder has files makes no library yet.
# The libraries are shared: the engine's port registry and the process-wide logger must stay
# one per process however many programs and libraries link them.

set_property(GLOBAL PROPERTY PARLAVOX_AREAS "")
set(PARLAVOX_LAYER_TABLE ${CMAKE_BINARY_DIR}/parlavox_layers.txt CACHE INTERNAL "")
file(WRITE ${PARLAVOX_LAYER_TABLE} "# area: the areas it may include (written by cmake/ParlavoxArea.cmake)\n")

function(parlavox_add_area area)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "DEPENDS;PRIVATE")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "parlavox_add_area(${area}): unexpected ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  get_property(_known GLOBAL PROPERTY PARLAVOX_AREAS)
  foreach(_dep ${ARG_DEPENDS})
    if(NOT _dep STREQUAL "engine" AND NOT _dep IN_LIST _known)
      message(FATAL_ERROR "parlavox_add_area(${area}): ${_dep} must be declared before it")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY PARLAVOX_AREAS ${area})
  string(JOIN " " _deps ${ARG_DEPENDS})
  file(APPEND ${PARLAVOX_LAYER_TABLE} "${area}: ${_deps}\n")

  set(_dir ${CMAKE_CURRENT_SOURCE_DIR}/${area})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.h)
  if(NOT _sources)
    return()
  endif()
  set(_target parlavox_${area})
  add_library(${_target} SHARED ${_sources})
  target_include_directories(${_target} PUBLIC ${CMAKE_SOURCE_DIR})
  # Every symbol resolves within the libraries named here (not in the fuzz build, whose
  # sanitizer runtime is linked into the executables only).
  if(NOT PARLAVOX_BUILD_FUZZ)
    target_link_options(${_target} PRIVATE LINKER:--no-undefined)
  endif()
  foreach(_dep ${ARG_DEPENDS})
    if(TARGET parlavox_${_dep})
      target_link_libraries(${_target} PUBLIC parlavox_${_dep})
    endif()
  endforeach()
  if(ARG_PRIVATE)
    target_link_libraries(${_target} PRIVATE ${ARG_PRIVATE})
  endif()
  set_property(GLOBAL APPEND PROPERTY PARLAVOX_AREA_TARGETS ${_target})
  if(EXISTS ${_dir}/area.cmake)
    include(${_dir}/area.cmake)
  endif()
endfunction()
