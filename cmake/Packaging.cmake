# What an install puts beside the library and its development files: the
# licence, the documents and the Python module. The Debian packages are made
# from the same install by debian/ (scripts/package-debian.sh).
# Every file that states the version states the header's.
foreach(stated "bindings/python/pyproject.toml|version = \"([0-9.]+)\""
               "bindings/python/velt_crypt/__init__.py|__version__ = \"([0-9.]+)\""
               "bindings/node/package.json|\"version\": \"([0-9.]+)\""
               "tools/velt-crypt/velt-crypt.1|\"Velt_Crypt ([0-9.]+)\""
               "CHANGELOG.md|## \\[([0-9.]+)\\]"
               "debian/changelog|^velt-crypt \\(([0-9.]+)")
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
  # A STRING, not a PATH: CMake would make a relative PATH given with -D absolute,
  # against the folder it runs in.
  set(VELT_PYTHON_DIR "${VELT_PYTHON_DEFAULT}" CACHE STRING
      "Where cmake --install puts the Python module, under the prefix")
  file(RELATIVE_PATH VELT_PYTHON_LIBRARY "/${VELT_PYTHON_DIR}/velt_crypt"
       "/${CMAKE_INSTALL_LIBDIR}/libVelt_Crypt.so.${PROJECT_VERSION_MAJOR}")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/python/_location.py CONTENT
       "# Written by cmake --install: the library, relative to this package.\nLIBRARY = \"${VELT_PYTHON_LIBRARY}\"\n")
  install(DIRECTORY bindings/python/velt_crypt/ DESTINATION ${VELT_PYTHON_DIR}/velt_crypt
          COMPONENT python FILES_MATCHING PATTERN "*.py" PATTERN "*.pyi" PATTERN "py.typed"
          PATTERN "_location.py" EXCLUDE PATTERN "__pycache__" EXCLUDE)
  install(FILES ${PROJECT_BINARY_DIR}/python/_location.py
          DESTINATION ${VELT_PYTHON_DIR}/velt_crypt COMPONENT python)
endif()
