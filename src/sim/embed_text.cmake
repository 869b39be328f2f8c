# Writes INPUT into OUTPUT as a C++ function NAME returning its bytes, so the
# program carries the file and runs from any folder. Run with cmake -P.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
# Sixteen bytes to a line keeps the generated file readable in a debugger.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
"// Generated from ${INPUT} at build time; edit that file instead.
#include <string_view>

namespace brimlo::sim {
namespace {
const unsigned char kBytes[${size} + 1] = {
    ${bytes}0x00};
} // namespace

std::string_view ${NAME}() {
    return {reinterpret_cast<const char*>(kBytes), ${size}};
}

} // namespace brimlo::sim
")
# Only a changed file touches the output, so an unchanged input compiles nothing.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
