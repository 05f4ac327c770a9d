# wex_add_resources(TARGET target RC script.rc [INCLUDE_DIRS dir...] [DEPENDS file...])
# Compiles the resource script with wexrc at build time and adds the generated source to the target,
# which then registers the resources with the loader when it is mapped. The script, the headers it
# includes and the files it names are tracked through a dependency file written by wexrc.
function(wex_add_resources)
  cmake_parse_arguments(R "" "TARGET;RC" "INCLUDE_DIRS;DEPENDS" ${ARGN})
  if(NOT R_TARGET OR NOT R_RC)
    message(FATAL_ERROR "wex_add_resources needs TARGET and RC")
  endif()
  get_filename_component(rc_abs "${R_RC}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(rc_name "${R_RC}" NAME_WE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/wexrc/${R_TARGET}_${rc_name}_rc.cpp")
  set(dep "${CMAKE_CURRENT_BINARY_DIR}/wexrc/${R_TARGET}_${rc_name}_rc.d")
  set(include_args)
  foreach(dir ${R_INCLUDE_DIRS})
    get_filename_component(dir_abs "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND include_args "-I${dir_abs}")
  endforeach()
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/wexrc"
    COMMAND $<TARGET_FILE:wexrc> ${include_args} --depfile "${dep}" -o "${out}" "${rc_abs}"
    DEPENDS wexrc "${rc_abs}" ${R_DEPENDS}
    DEPFILE "${dep}"
    COMMENT "Compiling resources ${R_RC}"
    VERBATIM)
  target_sources(${R_TARGET} PRIVATE "${out}")
endfunction()
