# chain_add_mex_target(<target> FLAVOUR matlab|octave NAME <name> DIRECTORY <dir>
#                      SOURCES <sources...>)
#
# One MEX module file, <dir>/<name>.mexa64 (MATLAB flavour: bound to
# libmx/libmex/libut, MATLAB's or the stand-in) or <dir>/<name>.mex (Octave
# flavour: bound to Octave's MEX interface), exporting mexFunction alone
# (the Octave flavour also the MEX library version, where Octave has one),
# under the symbol version MEX.  Every module file of the project is made
# by this function: the modules, their builds for the tests and the
# benchmarks' empty modules.
set(CHAIN_MEX_VERSION_SCRIPT ${PROJECT_SOURCE_DIR}/platform/mexFunction.map)
# The Octave flavour also exports the MEX library version newer Octaves ask
# for (platform/octave_mex_soversion.cpp).
set(CHAIN_OCTAVE_MEX_VERSION_SCRIPT ${PROJECT_SOURCE_DIR}/platform/octave_mex.map)

function(chain_add_mex_target target)
  cmake_parse_arguments(ARG "" "FLAVOUR;NAME;DIRECTORY" "SOURCES" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE mex_platform_${ARG_FLAVOUR})
  set(version_script ${CHAIN_MEX_VERSION_SCRIPT})
  if(ARG_FLAVOUR STREQUAL "octave")
    set(version_script ${CHAIN_OCTAVE_MEX_VERSION_SCRIPT})
  endif()
  target_link_options(${target} PRIVATE -Wl,--version-script=${version_script})
  # Octave resolves the MEX interface from its own process when it loads
  # the module; the MATLAB flavour resolves everything at link time.
  if(ARG_FLAVOUR STREQUAL "matlab")
    set(suffix .mexa64)
    if(NOT CHAIN_SANITIZE)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
  else()
    set(suffix .mex)
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ${suffix}
    OUTPUT_NAME ${ARG_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${ARG_DIRECTORY}
    SKIP_BUILD_RPATH ON
    LINK_DEPENDS ${version_script})
endfunction()

# chain_add_mex_module(<name> SOURCES <sources...>)
#
# The module <name> from its sources (as modules.txt lists them) in each
# host flavour, <build>/matlab/<name>.mexa64 and <build>/octave/<name>.mex,
# with its help file beside it.
function(chain_add_mex_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})

  set(flavours matlab)
  if(CHAIN_WITH_OCTAVE)
    list(APPEND flavours octave)
  endif()

  foreach(flavour IN LISTS flavours)
    if(flavour STREQUAL "matlab")
      set(target ${name}_mexa64)
    else()
      set(target ${name}_mex)
    endif()
    chain_add_mex_target(${target} FLAVOUR ${flavour} NAME ${name}
                         DIRECTORY ${CMAKE_BINARY_DIR}/${flavour} SOURCES ${ARG_SOURCES})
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
# flavour, the user functions of modules.txt and the licence.
set(chain_user_files ${CHAIN_USER_FILES} ${PROJECT_SOURCE_DIR}/COPYING)
# The batch function's helpers, private to it.
file(GLOB chain_private_files ${PROJECT_SOURCE_DIR}/toolbox/private/*.m)
if(NOT CHAIN_SANITIZE)
  install(FILES ${chain_user_files} DESTINATION matlab)
  install(FILES ${chain_private_files} DESTINATION matlab/private)
  if(CHAIN_WITH_OCTAVE)
    install(FILES ${chain_user_files} DESTINATION octave)
    install(FILES ${chain_private_files} DESTINATION octave/private)
  endif()
endif()
