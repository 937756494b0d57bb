# Builds the seed database from SQL files, into a temporary file first so that a
# failed build never leaves a half-filled database behind.
set(tmp "${OUT}.tmp")
file(REMOVE "${tmp}")
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
foreach(sql IN LISTS SQL)
  execute_process(COMMAND "${SQLITE3}" -bail "${tmp}" ".read '${sql}'"
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR err)
    file(REMOVE "${tmp}")
    message(FATAL_ERROR "seed database: ${sql} failed: ${err}${out}")
  endif()
endforeach()
# The check answers "ok" when the database is sound; that answer is read here, not
# printed, so a good build is silent.
execute_process(COMMAND "${SQLITE3}" "${tmp}" "PRAGMA integrity_check; VACUUM;"
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR err OR NOT out STREQUAL "ok")
  file(REMOVE "${tmp}")
  message(FATAL_ERROR "seed database: the integrity check failed: ${err}${out}")
endif()
file(RENAME "${tmp}" "${OUT}")
