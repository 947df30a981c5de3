# cmake -DVERSION=... -DSOURCES=list-file -DROOT=source-dir -DOUTPUT=file.cpp -P make_identity.cmake
# Writes BuildIdentity(): VERSION+ the first 16 hex digits of a SHA-256 over the sources' names
# (relative to ROOT) and contents. Without sources to hash (a broken list), the time of the build
# stands in for the hash: such a build then trusts no other build's state.
file(READ ${SOURCES} files)
set(digests "")
set(count 0)
foreach(file IN LISTS files)
  if(EXISTS "${file}")
    file(SHA256 "${file}" digest)
    file(RELATIVE_PATH name "${ROOT}" "${file}")
    string(APPEND digests "${name} ${digest}\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  string(TIMESTAMP stamp "%Y%m%d%H%M%S" UTC)
  set(identity "${VERSION}+built-${stamp}")
else()
  string(SHA256 total "${digests}")
  string(SUBSTRING "${total}" 0 16 short)
  set(identity "${VERSION}+${short}")
endif()
file(WRITE ${OUTPUT} "// Made by make_identity.cmake.\n#include \"build_identity.h\"\n\n"
                     "const char* velko::BuildIdentity() {\n    return \"${identity}\";\n}\n")
