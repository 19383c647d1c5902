# The download for Windows users, built with everything else:
# orvantel-<version>-win64.zip in the build directory, holding the four
# programs (stripped), the example configuration and README.txt, the two
# text files with CRLF line ends as Windows editors expect.
find_program(ORVANTEL_ZIP zip REQUIRED)

set(zip_file ${CMAKE_BINARY_DIR}/orvantel-${PROJECT_VERSION}-win64.zip)
set(zip_stage ${CMAKE_BINARY_DIR}/zip-stage)
configure_file(${PROJECT_SOURCE_DIR}/orvantel.ini.example ${zip_stage}/orvantel.ini.example @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${zip_stage}/README.txt @ONLY NEWLINE_STYLE CRLF)

set(zip_programs orvantel orvantelw orvantel-handheld-sim orvantel-discord-sim)
set(zip_entries "")
set(strip_commands "")
foreach(program ${zip_programs})
  list(APPEND strip_commands COMMAND ${CMAKE_STRIP} -o ${zip_stage}/${program}.exe $<TARGET_FILE:${program}>)
  list(APPEND zip_entries ${program}.exe)
endforeach()
list(APPEND zip_entries orvantel.ini.example README.txt)

add_custom_command(OUTPUT ${zip_file}
  ${strip_commands}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zip_file}
  # -X: no Unix owners or times beyond the file's own; -q: quiet.
  COMMAND ${ORVANTEL_ZIP} -q -X ${zip_file} ${zip_entries}
  WORKING_DIRECTORY ${zip_stage}
  DEPENDS ${zip_programs} ${zip_stage}/orvantel.ini.example ${zip_stage}/README.txt
  COMMENT "Packing ${zip_file}"
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${zip_file})
