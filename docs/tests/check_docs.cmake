# The documentation test: generates the documentation afresh in WORK_DIR (as the build does) and
# checks it with velko-cli check. Every address that the workbench's help opens is added as a
# link on one extra page, so the check proves that each of them reaches a page and an anchor;
# then no page may show an error span of a faulty call or a variable marker left unreplaced.
#
#   cmake -DVELKO_CLI=<velko-cli> -DSITE_DIR=<docs/site> -DWORK_DIR=<dir> -P check_docs.cmake
foreach(var VELKO_CLI SITE_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_docs.cmake needs -D${var}=...")
  endif()
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/../generate_site.cmake")

# The addresses below the documentation base that the workbench opens ("/velko/" + page), as
# links from a page inside the folder "velko"; "./" is the base address "/velko" itself.
set(workbench_pages
  "./" "project.html" "usage.html" "markdown.html" "menu.html"
  "menu.html#TSelectDirectoryDialog" "menu.html#TOpenDialog" "menu.html#TReplaceDialog"
  "menu.html#TFindDialog" "keys.html" "config.html#_hn7_config.source")
set(links "")
foreach(page IN LISTS workbench_pages)
  string(APPEND links "<a href=\"${page}\">${page}</a>\n")
endforeach()
file(WRITE "${WORK_DIR}/velko/workbench-addresses.html" "<!doctype html>\n${links}")

execute_process(COMMAND "${VELKO_CLI}" check "${WORK_DIR}/site" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "velko-cli check found broken links in the documentation (exit status ${result})")
endif()

file(GLOB pages "${WORK_DIR}/velko/*.html")
set(problems "")
foreach(page IN LISTS pages)
  file(READ "${page}" text)
  get_filename_component(name "${page}" NAME)
  if(text MATCHES "class=\"velko_error\"")
    string(APPEND problems "${name}: holds an error span of a faulty call\n")
  endif()
  string(REGEX MATCHALL "\\*\\*@?[A-Za-z_][A-Za-z0-9_]*\\*\\*|\\*[A-Za-z_][A-Za-z0-9_]*\\*" markers "${text}")
  if(markers)
    list(REMOVE_DUPLICATES markers)
    string(APPEND problems "${name}: variable markers left unreplaced: ${markers}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
