# The download for Windows users, built with everything else:
# orvantel-<version>-win64.zip in the build directory, holding one folder
# orvantel-<version>-win64/ with the programs (stripped) and the texts, the
# texts with CRLF line ends as Windows editors expect. A file is added to
# the zip by adding it to one of the two lists below.
find_program(ORVANTEL_ZIP zip REQUIRED)

set(zip_folder orvantel-${PROJECT_VERSION}-win64)
set(zip_file ${CMAKE_BINARY_DIR}/${zip_folder}.zip)
set(zip_stage ${CMAKE_BINARY_DIR}/zip-stage)

# Programs: target names, packed as <name>.exe.
set(zip_programs orvantel orvantelw orvantel-handheld-sim orvantel-discord-sim)
# Texts: name in the zip, then its source; a source ending in .in is
# configured (@PROJECT_VERSION@ and the like), any other copied as it is.
set(zip_texts
  README.txt packaging/windows/README.txt.in
  orvantel.ini.example orvantel.ini.example
  LICENSE.txt LICENSE
  THIRD-PARTY-NOTICES.txt packaging/windows/THIRD-PARTY-NOTICES.txt)

set(zip_entries "")
set(zip_depends ${zip_programs})
set(strip_commands "")
foreach(program ${zip_programs})
  list(APPEND strip_commands COMMAND ${CMAKE_STRIP} -o ${zip_stage}/${zip_folder}/${program}.exe $<TARGET_FILE:${program}>)
  list(APPEND zip_entries ${zip_folder}/${program}.exe)
endforeach()
while(zip_texts)
  list(POP_FRONT zip_texts name source)
  set(staged ${zip_stage}/${zip_folder}/${name})
  set(source ${PROJECT_SOURCE_DIR}/${source})
  if(source MATCHES "\\.in$")
    configure_file(${source} ${staged} @ONLY NEWLINE_STYLE CRLF)
  else()
    # Copied at configure time like the configured ones, and like them
    # written only when it changed; a change to the source configures again.
    file(READ ${source} text)
    string(REPLACE "\n" "\r\n" text "${text}")
    set(current "")
    if(EXISTS ${staged})
      file(READ ${staged} current)
    endif()
    if(NOT current STREQUAL text)
      file(WRITE ${staged} "${text}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  endif()
  list(APPEND zip_entries ${zip_folder}/${name})
  list(APPEND zip_depends ${staged})
endwhile()

add_custom_command(OUTPUT ${zip_file}
  ${strip_commands}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zip_file}
  # -X: no Unix owners or times beyond the file's own; -q: quiet.
  COMMAND ${ORVANTEL_ZIP} -q -X ${zip_file} ${zip_entries}
  WORKING_DIRECTORY ${zip_stage}
  DEPENDS ${zip_depends}
  COMMENT "Packing ${zip_file}"
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${zip_file})
