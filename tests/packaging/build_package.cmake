# cmake -DCPACK=... -DCONFIG=.../CPackConfig.cmake -DOUTPUT=dir -P build_package.cmake
# Builds the Debian package afresh into OUTPUT, so a test never reads a
# package left over from an earlier build.
file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${CPACK}" -G DEB --config "${CONFIG}" -B "${OUTPUT}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${status}")
endif()
