# debian_libopenmpt(<target> [PREFIX dir] [HOST triple] [CFLAGS flags] [CXXFLAGS flags]
#                   [LDFLAGS flags] [ENVIRONMENT VAR=value...])
#
# Defines <target>, an imported static libopenmpt that debian-libopenmpt.sh builds at build
# time from Debian's source package with this project's C and C++ compilers, archiver and
# flags (CFLAGS and CXXFLAGS default to this configuration's; pass them to build it otherwise,
# for instance instrumented). Linking <target> pulls the build in before its users.
#
# The source package and its build stay in the build tree: the download happens once, and a
# later configure or build with the same toolchain and flags finds the library and does nothing.
# PREFIX (default <build>/_deps/libopenmpt) receives include/ and lib/libopenmpt.a. HOST is the
# configure --host triple of a cross build (wasm32 for emscripten). ENVIRONMENT is set for the
# build (emscripten's tools may need NODE_PATH, say).
set(DEBIAN_LIBOPENMPT_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/debian-libopenmpt.sh)

function(debian_libopenmpt target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;HOST;CFLAGS;CXXFLAGS;LDFLAGS" "ENVIRONMENT")
  if(NOT arg_PREFIX)
    set(arg_PREFIX ${CMAKE_BINARY_DIR}/_deps/libopenmpt)
  endif()
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  foreach(lang C CXX)
    if(NOT DEFINED arg_${lang}FLAGS)
      set(arg_${lang}FLAGS "${CMAKE_${lang}_FLAGS} ${CMAKE_${lang}_FLAGS_${config}}")
    endif()
  endforeach()
  if(NOT DEFINED arg_LDFLAGS)
    set(arg_LDFLAGS "${CMAKE_EXE_LINKER_FLAGS}")
  endif()
  set(ranlib ${CMAKE_RANLIB})
  if(NOT ranlib)
    set(ranlib ranlib)
  endif()

  set(library ${arg_PREFIX}/lib/libopenmpt.a)
  add_custom_command(OUTPUT ${library}
    COMMAND ${CMAKE_COMMAND} -E env ${arg_ENVIRONMENT}
      "CC=${CMAKE_C_COMPILER}" "CXX=${CMAKE_CXX_COMPILER}" "AR=${CMAKE_AR}" "RANLIB=${ranlib}"
      "CFLAGS=${arg_CFLAGS}" "CXXFLAGS=${arg_CXXFLAGS}" "LDFLAGS=${arg_LDFLAGS}"
      "HOST=${arg_HOST}"
      sh ${DEBIAN_LIBOPENMPT_SCRIPT} ${CMAKE_BINARY_DIR}/_deps/libopenmpt-source ${arg_PREFIX}
    DEPENDS ${DEBIAN_LIBOPENMPT_SCRIPT}
    COMMENT "libopenmpt from Debian's source package (${arg_PREFIX})"
    USES_TERMINAL VERBATIM)
  add_custom_target(${target}_build DEPENDS ${library})

  # An imported target's include directory must exist when CMake generates the build.
  file(MAKE_DIRECTORY ${arg_PREFIX}/include)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${library}
    INTERFACE_INCLUDE_DIRECTORIES ${arg_PREFIX}/include)
  add_dependencies(${target} ${target}_build)
endfunction()
