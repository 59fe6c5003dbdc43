# Writes OUT with the source tree's `git describe` as AMBER_VERSION; the file is only rewritten
# when the text changes, so an unchanged tree rebuilds nothing.
execute_process(COMMAND git describe --always --dirty --tags WORKING_DIRECTORY "${SOURCE}"
  OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR version STREQUAL "")
  set(version "unknown")
endif()
string(REGEX REPLACE "[^A-Za-z0-9._+-]" "_" version "${version}")
set(text "#pragma once\n// Generated at build time: git describe of the source tree.\n#define AMBER_VERSION \"${version}\"\n")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
