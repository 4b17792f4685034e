# WebAssembly (wasm32) with Emscripten: Emscripten's own toolchain file, found
# through em-config, so that any installation of Emscripten serves.
find_program(VELT_EM_CONFIG NAMES em-config)
if(NOT VELT_EM_CONFIG)
  message(FATAL_ERROR "em-config not found: install Emscripten (Debian's emscripten)")
endif()
execute_process(COMMAND ${VELT_EM_CONFIG} EMSCRIPTEN_ROOT OUTPUT_VARIABLE VELT_EMSCRIPTEN_ROOT
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE em_config_result)
if(NOT em_config_result EQUAL 0 OR NOT EXISTS
   "${VELT_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
  message(FATAL_ERROR "em-config names no Emscripten toolchain: '${VELT_EMSCRIPTEN_ROOT}'")
endif()
include(${VELT_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
