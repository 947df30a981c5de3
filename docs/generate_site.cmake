# Generates the documentation site with velko-cli without touching the source tree.
#
#   cmake -DVELKO_CLI=<velko-cli> -DSITE_DIR=<docs/site> -DWORK_DIR=<dir> -P generate_site.cmake
#
# The project is copied to WORK_DIR/site, its output_dir is pointed at WORK_DIR/velko, the
# screenshots of docs/images are put into its images folder, and the site is generated there. Both folders are made afresh, so no page and no Markdown cache of an
# earlier run survives. The documentation base address is "file://" + WORK_DIR.
foreach(var VELKO_CLI SITE_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "generate_site.cmake needs -D${var}=...")
  endif()
endforeach()

set(project_copy "${WORK_DIR}/site")
set(output "${WORK_DIR}/velko")
file(REMOVE_RECURSE "${project_copy}" "${output}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${SITE_DIR}/" DESTINATION "${project_copy}")

# Every other preference stays as in the source project.
file(STRINGS "${project_copy}/preferences.list" lines)
set(preferences "")
set(found FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^output_dir=")
    set(line "output_dir=${output}")
    set(found TRUE)
  endif()
  string(APPEND preferences "${line}\n")
endforeach()
if(NOT found)
  message(FATAL_ERROR "${SITE_DIR}/preferences.list holds no output_dir line")
endif()
file(WRITE "${project_copy}/preferences.list" "${preferences}")

# The screenshots are images of the site: like every image of a Velko site they live in the
# output directory (images/), where no generation touches them.
file(COPY "${SITE_DIR}/../images" DESTINATION "${output}")

# A fixed generation time keeps the pages the same from build to build; --strict fails the
# build on any warning (a missing file, an error a built-in function wrote into a page).
set(ENV{SOURCE_DATE_EPOCH} 0)
execute_process(COMMAND "${VELKO_CLI}" generate "${project_copy}" --quiet --strict
                WORKING_DIRECTORY "${WORK_DIR}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "velko-cli generate failed for the documentation (exit status ${result})")
endif()
if(NOT EXISTS "${output}/index.html")
  message(FATAL_ERROR "the documentation has no start page ${output}/index.html")
endif()
