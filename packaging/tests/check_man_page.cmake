# Renders a man page source with man's warnings on; any warning fails.
#   cmake -DMAN=<man> -DPAGE=<page.1> -P check_man_page.cmake
set(ENV{MANWIDTH} 80)
set(ENV{LC_ALL} C.UTF-8)
execute_process(COMMAND "${MAN}" --warnings -E UTF-8 -l "${PAGE}"
                RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR NOT text MATCHES "NAME")
  message(FATAL_ERROR "man --warnings ${PAGE} (exit status ${result}):\n${warnings}")
endif()
