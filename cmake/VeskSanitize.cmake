# -DVESK_SANITIZE=ON: everything (JUCE, the products, the program, the tests) built with
# AddressSanitizer and UndefinedBehaviorSanitizer. The runtime is linked as a shared library,
# so the products, which link with --no-undefined, find its symbols like any other library's.
option(VESK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VESK_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VESK_SANITIZE needs clang")
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
                  OUTPUT_VARIABLE _vesk_asan_so OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(_vesk_asan_dir "${_vesk_asan_so}" DIRECTORY)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -shared-libsan "-Wl,-rpath,${_vesk_asan_dir}")
endif()
