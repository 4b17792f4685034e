# What a release installs besides the library, and the Debian packages that
# CPack makes of it: cpack -G DEB in a build tree gives
#   libvelt-crypt1     the shared library (component runtime)
#   libvelt-crypt-dev  headers, the .so link, pkg-config file, CMake package (dev)
#   velt-crypt         the command-line tool and its manual page (tool)
# The Python module (component python) is installed by cmake --install only;
# pip installs it from bindings/python.
# Every file that states the version states the header's.
foreach(stated "bindings/python/pyproject.toml|version = \"([0-9.]+)\""
               "bindings/python/velt_crypt/__init__.py|__version__ = \"([0-9.]+)\""
               "bindings/node/package.json|\"version\": \"([0-9.]+)\""
               "tools/velt-crypt/velt-crypt.1|\"Velt_Crypt ([0-9.]+)\""
               "CHANGELOG.md|## \\[([0-9.]+)\\]")
  string(REPLACE "|" ";" stated "${stated}")
  list(GET stated 0 file)
  list(GET stated 1 pattern)
  file(READ ${PROJECT_SOURCE_DIR}/${file} content)
  string(REGEX MATCH "${pattern}" found "${content}")
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${file} states version '${CMAKE_MATCH_1}', the header ${PROJECT_VERSION}")
  endif()
endforeach()

foreach(package runtime:libvelt-crypt1 dev:libvelt-crypt-dev tool:velt-crypt)
  string(REPLACE ":" ";" package ${package})
  list(GET package 0 component)
  list(GET package 1 name)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${name} RENAME copyright
          COMPONENT ${component})
endforeach()
install(FILES README.md CHANGELOG.md SECURITY.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libvelt-crypt-dev COMPONENT dev)

if(NOT WIN32)
  # The module, and where it finds the library installed with it.
  find_package(Python3 3.8 QUIET COMPONENTS Interpreter)
  if(Python3_FOUND)
    set(VELT_PYTHON_DEFAULT "lib/python${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}/dist-packages")
  else()
    set(VELT_PYTHON_DEFAULT "lib/python3/dist-packages")
  endif()
  set(VELT_PYTHON_DIR "${VELT_PYTHON_DEFAULT}" CACHE PATH "Where cmake --install puts the Python module, under the prefix")
  file(RELATIVE_PATH VELT_PYTHON_LIBRARY "/${VELT_PYTHON_DIR}/velt_crypt"
       "/${CMAKE_INSTALL_LIBDIR}/libVelt_Crypt.so.${PROJECT_VERSION_MAJOR}")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/python/_location.py CONTENT
       "# Written by cmake --install: the library, relative to this package.\nLIBRARY = \"${VELT_PYTHON_LIBRARY}\"\n")
  install(FILES bindings/python/velt_crypt/__init__.py bindings/python/velt_crypt/py.typed
                ${PROJECT_BINARY_DIR}/python/_location.py
          DESTINATION ${VELT_PYTHON_DIR}/velt_crypt COMPONENT python)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velt-crypt)
set(CPACK_PACKAGE_VENDOR "The Velt_Crypt developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Velt_Crypt developers <velt-crypt@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev tool)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# dpkg-shlibdeps finds the tool's library in the build tree; the dependency
# on its package is stated below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvelt-crypt1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "classic cryptography over NUL-terminated texts (shared library)
AES-128, a DES variant and Blowfish text encryption with hexadecimal output,
Base64, MD5 and SHA-512 digests, and RSA key generation and OAEP-style
encryption, through thirteen C functions over NUL-terminated texts.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvelt-crypt-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libvelt-crypt1 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION "classic cryptography over NUL-terminated texts (development files)
The C header with the output-size helpers and version macros, the
header-only C++ interface (C++17), the pkg-config file velt-crypt.pc and
the CMake package VeltCrypt.")
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME velt-crypt)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "libvelt-crypt1 (>= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_TOOL_DESCRIPTION "classic cryptography over texts from a shell
velt-crypt runs every operation of the Velt_Crypt library on a text from its
command line or standard input; see velt-crypt(1).")
include(CPack)
