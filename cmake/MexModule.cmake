# chain_add_mex_module(<name> SOURCES <sources...> [LIBRARIES <libraries...>])
#
# Builds the module <name> from its sources (as modules.txt lists them) in
# each host flavour:
#   <build>/matlab/<name>.mexa64   bound to libmx/libmex (MATLAB's or the stand-in)
#   <build>/octave/<name>.mex      bound to Octave's MEX interface
# Each exports mexFunction alone, under the symbol version MEX.
set(CHAIN_MEX_VERSION_SCRIPT ${PROJECT_SOURCE_DIR}/platform/mexFunction.map)

function(chain_add_mex_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})

  set(flavours matlab)
  if(CHAIN_WITH_OCTAVE)
    list(APPEND flavours octave)
  endif()

  foreach(flavour IN LISTS flavours)
    if(flavour STREQUAL "matlab")
      set(target ${name}_mexa64)
      set(suffix .mexa64)
    else()
      set(target ${name}_mex)
      set(suffix .mex)
    endif()
    add_library(${target} MODULE ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE mex_platform_${flavour} chain_strict_fp
                          ${ARG_LIBRARIES})
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${CHAIN_MEX_VERSION_SCRIPT})
    # Octave resolves the MEX interface from its own process when it loads
    # the module; the MATLAB flavour resolves everything at link time.
    if(flavour STREQUAL "matlab" AND NOT CHAIN_SANITIZE)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_target_properties(${target} PROPERTIES
      PREFIX ""
      SUFFIX ${suffix}
      OUTPUT_NAME ${name}
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${flavour}
      SKIP_BUILD_RPATH ON
      LINK_DEPENDS ${CHAIN_MEX_VERSION_SCRIPT})
    # The help text sits beside the module, which takes precedence over it.
    set(help_file ${PROJECT_SOURCE_DIR}/toolbox/help/${name}.m)
    if(EXISTS ${help_file})
      configure_file(${help_file} ${CMAKE_BINARY_DIR}/${flavour}/${name}.m COPYONLY)
    endif()
    # cmake --install: <prefix>/<flavour>/ holds the module, its help file
    # and the user functions (installed once, below).
    if(NOT CHAIN_SANITIZE)
      install(TARGETS ${target} LIBRARY DESTINATION ${flavour})
      if(EXISTS ${help_file})
        install(FILES ${help_file} DESTINATION ${flavour})
      endif()
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY CHAIN_MEX_MODULES ${name})
endfunction()

# cmake --install <build> --prefix <folder>: beside the modules of each
# flavour, the user functions and the licence.
set(chain_user_files
  ${PROJECT_SOURCE_DIR}/toolbox/Contents.m ${PROJECT_SOURCE_DIR}/toolbox/chain_positions.m
  ${PROJECT_SOURCE_DIR}/toolbox/chain4_rollout_parallel.m
  ${PROJECT_SOURCE_DIR}/toolbox/chain4_rollout_chunk.m
  ${PROJECT_SOURCE_DIR}/toolbox/draw_chain_pictures.m ${PROJECT_SOURCE_DIR}/toolbox/demo_chains.m
  ${PROJECT_SOURCE_DIR}/COPYING)
if(NOT CHAIN_SANITIZE)
  install(FILES ${chain_user_files} DESTINATION matlab)
  if(CHAIN_WITH_OCTAVE)
    install(FILES ${chain_user_files} DESTINATION octave)
  endif()
endif()
