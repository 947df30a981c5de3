# Run by CPack after it has installed (and stripped) each package's files into its staging
# directory: removes the .comment and .note sections from the programs, which strip leaves and
# Debian's own packaging tools remove, so the packages hold no section that is not needed.
file(GLOB_RECURSE programs LIST_DIRECTORIES FALSE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr/bin/*"
                                                  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_VELKO_OBJCOPY}" --remove-section=.comment --remove-section=.note
                          "${program}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
