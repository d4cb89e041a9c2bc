# Writes a C++ source holding every board profile as a raw string literal.
# -DOUTPUT=<file> -DPROFILES=<file;file;...>
set(body "")
set(count 0)
foreach(path IN LISTS PROFILES)
    get_filename_component(name ${path} NAME_WE)
    file(READ ${path} text)
    string(APPEND body "    {\"${name}\", R\"QMONPROFILE(${text})QMONPROFILE\"},\n")
    math(EXPR count "${count} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from board/profiles by embed_profiles.cmake; do not edit.
#include \"board/core/builtin_profiles.h\"

namespace qmon::board {

const BuiltinProfile kBuiltinProfiles[] = {
${body}};
const unsigned kBuiltinProfileCount = ${count};

} // namespace qmon::board
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
