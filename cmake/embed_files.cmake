# Run as `cmake -DOUTPUT=file.cpp -DNAMESPACE=ns -DFILES="name=path|..." -P embed_files.cmake`:
# writes a C++ source defining, for each NAME=PATH, `std::string_view kNAME` (the file's
# bytes) and `std::string_view kNAMESha256` (their SHA-256 as hex), in namespace NAMESPACE.
# The page's files are kept as they are written and built into the tool this way.
set(content "// Made at build time by cmake/embed_files.cmake: do not edit.\n#include <string_view>\n\n")
string(APPEND content "namespace ${NAMESPACE} {\n\n")
string(REPLACE "|" ";" entries "${FILES}")
foreach(entry IN LISTS entries)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  file(READ "${path}" hex HEX)
  file(SHA256 "${path}" digest)
  file(SIZE "${path}" size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  # Lines of 16 bytes keep the source readable by compilers and editors alike.
  string(REGEX REPLACE "(('[^']*',){16})" "\\1\n" bytes "${bytes}")
  string(APPEND content "namespace {\nconstexpr char k${name}Bytes[] = {\n${bytes}'\\0'};\n}  // namespace\n")
  string(APPEND content "extern const std::string_view k${name}(k${name}Bytes, ${size});\n")
  string(APPEND content "extern const std::string_view k${name}Sha256(\"${digest}\");\n\n")
endforeach()
string(APPEND content "}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.new" "${content}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
