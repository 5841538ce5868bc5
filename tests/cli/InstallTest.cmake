# `cmake --install` into a scratch prefix: smo-cli lands beside smo and tells the project's
# version. Run by ctest with -DBUILD_DIR, -DPREFIX, -DBINDIR, -DVERSION and -DWITH_GUI.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
if(NOT EXISTS "${PREFIX}/${BINDIR}/smo-cli")
  message(FATAL_ERROR "smo-cli is not installed in ${PREFIX}/${BINDIR}")
endif()
if(WITH_GUI AND NOT EXISTS "${PREFIX}/${BINDIR}/smo")
  message(FATAL_ERROR "smo is not installed in ${PREFIX}/${BINDIR}")
endif()
execute_process(COMMAND "${PREFIX}/${BINDIR}/smo-cli" --version
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output STREQUAL "smo-cli ${VERSION}\n" OR NOT errors STREQUAL "")
  message(FATAL_ERROR "smo-cli --version: status ${status}, output '${output}', errors '${errors}'")
endif()
file(REMOVE_RECURSE "${PREFIX}")
