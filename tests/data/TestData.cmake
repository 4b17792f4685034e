# Builds the data files of tests/data/ into a source file that the test
# programs link (helpers/vectors.h reads them), so that no program looks for
# a file at run time: the same tests run natively, under Wine and under qemu.
# Made when CMake configures; a changed data file makes it configure again.
file(GLOB VELT_TEST_DATA_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELT_TEST_DATA_FILES})
set(table "")
set(bodies "")
set(index 0)
foreach(file IN LISTS VELT_TEST_DATA_FILES)
  get_filename_component(name ${file} NAME)
  file(READ ${file} contents)
  string(APPEND bodies "const char kFile${index}[] = R\"velt_data(${contents})velt_data\";\n")
  string(APPEND table "    {\"${name}\", kFile${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
set(VELT_TEST_DATA_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/velt_test_data.cpp)
file(CONFIGURE OUTPUT ${VELT_TEST_DATA_SOURCE} @ONLY CONTENT
"// Made by tests/data/TestData.cmake from the files of tests/data/.
#include <cstring>

#include \"helpers/vectors.h\"

namespace {
@bodies@
struct Entry {
  const char* name;
  const char* text;
};
const Entry kFiles[] = {
@table@    {nullptr, nullptr},
};
}  // namespace

const char* velt_test::DataFile(const char* name) {
  for (const Entry* e = kFiles; e->name != nullptr; ++e) {
    if (std::strcmp(e->name, name) == 0) return e->text;
  }
  return nullptr;
}
")
