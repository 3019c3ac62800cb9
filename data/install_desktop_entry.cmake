# Runs at install time, when the final prefix is known: writes the desktop entry with the absolute
# path of the installed program, so the launcher works even when that folder is not on PATH.
# Expects TARNWICK_TEMPLATE, TARNWICK_WORK_DIR, TARNWICK_BINDIR and TARNWICK_DATADIR.

if(IS_ABSOLUTE "${TARNWICK_BINDIR}")
  set(program "${TARNWICK_BINDIR}/tarnwick")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${TARNWICK_BINDIR}/tarnwick")
endif()
if(IS_ABSOLUTE "${TARNWICK_DATADIR}")
  set(datadir "${TARNWICK_DATADIR}")
else()
  set(datadir "${CMAKE_INSTALL_PREFIX}/${TARNWICK_DATADIR}")
endif()

# Exec: the program in double quotes with " ` $ \ escaped by a backslash and % doubled; then every backslash of
# the value is doubled, as the entry file's own escaping asks. TryExec is a plain value.
string(REPLACE "\\" "\\\\" quoted "${program}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
string(REPLACE "\\" "\\\\" TARNWICK_EXEC "\"${quoted}\"")
string(REPLACE "\\" "\\\\" TARNWICK_TRY_EXEC "${program}")
foreach(name TARNWICK_EXEC TARNWICK_TRY_EXEC)
  string(REPLACE "\n" "\\n" ${name} "${${name}}")
  string(REPLACE "\t" "\\t" ${name} "${${name}}")
endforeach()

set(entry "${TARNWICK_WORK_DIR}/tarnwick.desktop")
configure_file("${TARNWICK_TEMPLATE}" "${entry}" @ONLY)
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${entry}")

# Let file managers offer "Open with Tarnwick" at once; only for a direct install, not a staged one.
if("$ENV{DESTDIR}" STREQUAL "")
  find_program(update_desktop_database update-desktop-database)
  if(update_desktop_database)
    execute_process(COMMAND "${update_desktop_database}" -q "${datadir}/applications" RESULT_VARIABLE ignored)
  endif()
endif()
