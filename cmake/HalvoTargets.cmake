# halvo_sources(VAR DIR [EXCLUDE regex]): every .cpp below DIR, picked up at configure time
# and again when files are added (CONFIGURE_DEPENDS).
function(halvo_sources out dir)
  cmake_parse_arguments(ARG "" "EXCLUDE" "" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
